/*
 * Checks how simple and complex tasks are laid out in the store, how they are loaded again and how
 * new ids are chosen. A list key names the running tasks and further keys hold their fields;
 * sub-tasks are stored as tasks too, but are listed under their complex task and not in
 * TasksStored. Saving fills the store, and UpdateAllTasks turns it into the records in MM::tasks
 * and MM::complexTasks. Random ids are made predictable by replaying the same seed in a second
 * Random, so that a chosen draw can be occupied beforehand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "model/MemoryManager_Core.h"
#include "test_runtime.h"

using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;
using ::testing::ElementsAre;

namespace {

// Any seed serves as long as neighbouring draws differ; the sub-task test asserts that before
// relying on it.
constexpr uint64_t kSeed = 42;

// A fresh task: no hug given yet, three needed.
TaskToDo Task(int32_t id, const std::string& deadline = "12/31/2024 23:59:00") {
  return TaskToDo(id, "Mom|Anna|3", "12/18/2024 10:00:00", deadline, "Hug", 0, 3, "5|6");
}

std::shared_ptr<TaskToDo> Sub(int32_t id) { return std::make_shared<TaskToDo>(Task(id)); }

ComplexTask Complex(const std::string& id, std::vector<int32_t> subIds,
                    const std::string& deadline = "12/31/2024 23:59:59") {
  std::vector<std::shared_ptr<TaskToDo>> subs;
  for (int32_t s : subIds) subs.push_back(Sub(s));
  return ComplexTask(id, "12/18/2024 10:00:00", deadline, subs, "Family");
}

// The sub-task ids a fresh random source with `seed` would propose, in order.
std::vector<int32_t> SubTaskDraws(uint64_t seed, int n) {
  kinwell::engine::Random r(seed);
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) {
    // One id uses up three draws, and the order must match the model's. Separate variables fix
    // that order; within a single sum the compiler would be free to choose it.
    const int32_t a = r.Range(1, 99999), b = r.Range(0, 9), c = r.Range(0, 99);
    out.push_back(a + b + c);
  }
  return out;
}

// Predicts component ids, which are built digit by digit, unlike the sums above.
std::vector<int32_t> ComponentDraws(uint64_t seed, int n) {
  kinwell::engine::Random r(seed);
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) {
    int32_t v = 0;
    // Shifts the digits in from the right: 4, 8, 2, 1, 3 become 48213. The digits start at 1, so
    // the number keeps five places.
    for (int d = 0; d < 5; ++d) v = v * 10 + r.Range(1, 9);
    out.push_back(v);
  }
  return out;
}

class TaskStore : public ::testing::Test {
 protected:
  void SetUp() override { MM::UpdateAllTasks(); }
  std::string Text(const std::string& key) { return rt.prefs.GetString(key, "<absent>"); }

  TestRuntime rt;
};

// The next id is the largest running one plus one: 3 and 7 give 8, an empty list gives 1. Once 8
// is removed it no longer counts and is handed out again.
TEST_F(TaskStore, SimpleIdsCountUpFromTheLargestRunningOne) {
  EXPECT_EQ(MM::GetUniqueTaskID(true), 1);
  MM::SaveTask(Task(3));
  MM::SaveTask(Task(7));
  EXPECT_EQ(MM::GetUniqueTaskID(true), 8);
  MM::SaveTask(Task(8));
  MM::RemoveTaskFromAwailable(8);
  EXPECT_EQ(MM::GetUniqueTaskID(true), 8);
}

// Only simple tasks set the starting point, so the search begins at 2 and not at 10. 2 and 3 are
// taken by sub-tasks, which leaves 4.
TEST_F(TaskStore, SimpleIdStepsPastStoredSubTaskIds) {
  MM::SaveTask(Task(1));
  MM::SaveComplexTask(Complex("CTask_00001", {2, 3, 9}));
  MM::UpdateAllTasks();
  EXPECT_EQ(MM::GetUniqueTaskID(true), 4);
}

// Past the largest 32-bit id the next one would overflow; the first free positive id is taken,
// stepping past running simple tasks and stored sub-tasks alike.
TEST_F(TaskStore, SimpleIdAfterTheLargestPossibleOneIsTheFirstFreeOne) {
  MM::SaveTask(Task(std::numeric_limits<int32_t>::max()));
  MM::UpdateAllTasks();
  EXPECT_EQ(MM::GetUniqueTaskID(true), 1);
  MM::SaveTask(Task(1));
  MM::SaveComplexTask(Complex("CTask_00001", {2, 4}));
  MM::UpdateAllTasks();
  EXPECT_EQ(MM::GetUniqueTaskID(true), 3);
}

// Removal takes the id out of the list and leaves the task's fields under their own keys.
TEST_F(TaskStore, CompletingTheMiddleTaskKeepsItsFields) {
  for (int id : {1, 2, 3}) MM::SaveTask(Task(id));
  MM::RemoveTaskFromAwailable(2);
  MM::UpdateAllTasks();
  EXPECT_EQ(Text("TasksStored"), "1,3");
  EXPECT_EQ(Text("2-taskName"), "Hug");
  EXPECT_EQ(Text("2-taskExpirationTime"), "12/31/2024 23:59:00");
  ASSERT_EQ(MM::tasks.size(), 2u);
  EXPECT_EQ(MM::tasks[1]->taskID, 3);
  EXPECT_EQ(MM::tasks[1]->hugPerson.label, "Anna");
  // Removing an id that is not running rewrites the list unchanged.
  MM::RemoveTaskFromAwailable(99);
  EXPECT_EQ(Text("TasksStored"), "1,3");
}

// Both calls write fields only. "<absent>" shows that the list key was not even created empty.
TEST_F(TaskStore, UpdateExistingTaskLeavesTheIdListAlone) {
  MM::UpdateExistingTask(Task(5));
  MM::SaveTaskAsComponent(Task(6));
  EXPECT_EQ(Text("TasksStored"), "<absent>");
  EXPECT_EQ(Text("5-taskName"), "Hug");
}

// Cards and the opened complex task hold the loaded records: a reload (a task created, one
// expired) reads the store into those same records, so none is left a hug behind.
TEST_F(TaskStore, AReloadReadsIntoTheRecordsAlreadyLoaded) {
  MM::SaveTask(Task(1));
  MM::SaveComplexTask(Complex("CTask_00001", {2, 3}));
  MM::UpdateAllTasks();
  // Holding these pointers keeps the old records alive and lets the test compare identity, not
  // just content.
  const auto card = MM::tasks[0];
  const auto complex = MM::complexTasks[0];
  const auto sub = complex->components[1];
  // Changes the store behind the loaded records; the reload has to carry these numbers into them.
  rt.prefs.SetInt("1-taskCurrProgress", 2);
  rt.prefs.SetInt("3-taskCurrProgress", 1);
  MM::SaveTask(Task(4));
  MM::UpdateAllTasks();
  ASSERT_EQ(MM::tasks.size(), 2u);
  EXPECT_EQ(MM::tasks[0], card);
  EXPECT_EQ(card->currentProgress, 2);
  EXPECT_EQ(MM::tasks[1]->taskID, 4);
  ASSERT_EQ(MM::complexTasks.size(), 1u);
  EXPECT_EQ(MM::complexTasks[0], complex);
  EXPECT_EQ(complex->components[1], sub);
  EXPECT_EQ(sub->currentProgress, 1);
  // A task gone from the list keeps its record as it was; a new record comes for a new id.
  MM::RemoveTaskFromAwailable(1);
  MM::UpdateAllTasks();
  EXPECT_EQ(card->currentProgress, 2);
  ASSERT_EQ(MM::tasks.size(), 1u);
  EXPECT_NE(MM::tasks[0], card);
}

// A listed id with no fields behind it still loads, with "none" for texts and -1 for both progress
// numbers.
TEST_F(TaskStore, MissingFieldsLoadAsDefaults) {
  MM::SetTasks("4");
  MM::UpdateAllTasks();
  ASSERT_EQ(MM::tasks.size(), 1u);
  EXPECT_EQ(MM::tasks[0]->taskName, "none");
  EXPECT_EQ(MM::tasks[0]->currentProgress, -1);
  EXPECT_EQ(MM::tasks[0]->totalReqProgress, -1);
  EXPECT_EQ(MM::tasks[0]->taskExpirationTime, "none");
}

// The order is the one given at saving, not sorted: 7719 stays between two larger ids.
TEST_F(TaskStore, ComplexTaskStoresAndLoadsSubTasksInOrder) {
  MM::SaveComplexTask(Complex("CTask_04211", {48213, 7719, 100022}));
  EXPECT_EQ(Text("ComplexTaskComponents_CTask_04211"), "48213,7719,100022");
  EXPECT_EQ(Text("ComplexTasksStored"), "CTask_04211");
  EXPECT_EQ(Text("CTask_04211-C_taskName"), "Family");
  MM::UpdateAllTasks();
  ASSERT_EQ(MM::complexTasks.size(), 1u);
  std::vector<int32_t> ids;
  for (const auto& s : MM::complexTasks[0]->components) ids.push_back(s->taskID);
  EXPECT_THAT(ids, ElementsAre(48213, 7719, 100022));
  EXPECT_EQ(MM::complexTasks[0]->taskName, "Family");
}

// Each case makes the first draw(s) of the seeded source clash with one kind of id in use.
TEST_F(TaskStore, DrawnSubTaskIdAvoidsEveryIdInUse) {
  const auto draws = SubTaskDraws(kSeed, 3);
  // If two neighbouring draws were equal, the expected id would itself be taken and the cases
  // below would prove nothing.
  ASSERT_NE(draws[0], draws[1]);
  ASSERT_NE(draws[1], draws[2]);
  struct Case {
    const char* what;
    // Puts ids into the store and returns the sub-tasks of a complex task still being built. Those
    // are not stored yet, so the draw can learn of them only through its argument.
    std::function<std::vector<std::shared_ptr<TaskToDo>>()> occupy;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"running simple task",
       [&] {
         MM::SaveTask(Task(draws[0]));
         return std::vector<std::shared_ptr<TaskToDo>>{};
       },
       draws[1]},
      {"stored sub-task",
       [&] {
         MM::SaveComplexTask(Complex("CTask_00007", {draws[0], 5, 6}));
         return std::vector<std::shared_ptr<TaskToDo>>{};
       },
       draws[1]},
      {"sub-task being built",
       [&] { return std::vector<std::shared_ptr<TaskToDo>>{Sub(draws[0])}; }, draws[1]},
      {"two kinds at once",
       [&] {
         MM::SaveTask(Task(draws[0]));
         return std::vector<std::shared_ptr<TaskToDo>>{Sub(draws[1])};
       },
       draws[2]},
  };
  for (const auto& c : cases) {
    MM::NullTasks();
    MM::NullComplexTasks();
    MM::UpdateAllTasks();
    auto pending = c.occupy();
    // Loads what the case has just saved, so the draw sees it.
    MM::UpdateAllTasks();
    // Seeded right before the draw, so the model's first number is draws[0].
    rt.random.Seed(kSeed);
    EXPECT_EQ(MM::GetUniqueTaskID(false, pending), c.expected) << c.what;
  }
  // Unforced, the first draw is taken as it is.
  MM::NullTasks();
  MM::NullComplexTasks();
  MM::UpdateAllTasks();
  rt.random.Seed(kSeed);
  EXPECT_EQ(MM::GetUniqueTaskID(false), draws[0]);
}

// The first draw is a component of the same complex task and the second a running simple task, so
// the third is the first one free.
TEST_F(TaskStore, ComponentIdDrawAvoidsOwnAndForeignIds) {
  const auto draws = ComponentDraws(kSeed, 3);
  MM::SaveComplexTask(Complex("CTask_00001", {draws[0], 11}));
  MM::SaveTask(Task(draws[1]));
  MM::UpdateAllTasks();
  rt.random.Seed(kSeed);
  EXPECT_EQ(MM::CreateUniqueIDForCTaskComponent("CTask_00001"), draws[2]);
}

TEST_F(TaskStore, ComplexIdRedrawsOnClashAndKeepsLeadingZeros) {
  kinwell::engine::Random r(kSeed);
  std::vector<std::string> draws;
  for (int i = 0; i < 2; ++i) {
    std::string id = "CTask_";
    // The digits may be 0 and are joined as text. Going through a number would turn 00042 into 42
    // and the stored id would no longer match.
    for (int d = 0; d < 5; ++d) id += std::to_string(r.Range(0, 9));
    draws.push_back(id);
  }
  // Occupies the first draw, which forces exactly one redraw.
  MM::SaveComplexTask(Complex(draws[0], {1, 2, 3}));
  rt.random.Seed(kSeed);
  const std::string id = MM::GetUniqueComplexTaskID();
  EXPECT_EQ(id, draws[1]);
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Generated random ID for complex task: " + id));
  MM::SaveComplexTask(Complex("CTask_00042", {4, 5, 6}));
  MM::UpdateAllTasks();
  EXPECT_TRUE(MM::IsComplexTaskAvailable("CTask_00042"));
  EXPECT_EQ(MM::complexTasks.back()->taskID, "CTask_00042");
}

TEST_F(TaskStore, UnreadableIdListPartsAreSkippedAndKept) {
  // 1 and 3 are loaded, while the empty part and "x7" each bring a warning. When the list is next
  // rewritten, readable ids come first and "x7" is put at the end; the empty part is gone.
  MM::SetTasks("1,,x7,3");
  MM::SaveTaskAsComponent(Task(1));
  MM::SaveTaskAsComponent(Task(3));
  MM::UpdateAllTasks();
  EXPECT_THAT(MM::tasksAvailableIDs, ElementsAre(1, 3));
  const auto logs = rt.Logs();
  EXPECT_TRUE(
      AnyLineHas(logs, "[warn] Stored list \"TasksStored\" holds an unreadable part \"x7\""));
  EXPECT_TRUE(AnyLineHas(logs, "unreadable part \"\""));
  EXPECT_EQ(MM::GetUniqueTaskID(true), 4);
  MM::AddTaskToAwailable(4);
  EXPECT_EQ(Text("TasksStored"), "1,3,4,x7") << "what could not be read is not deleted";

  MM::SaveComplexTask(Complex("CTask_00001", {20, 21, 22}));
  // CTask_00002 has no components stored, yet its id stays in the id list.
  MM::SetComplexTasks("CTask_00001,,CTask_00002");
  MM::UpdateAllTasks();
  EXPECT_THAT(MM::complexTasksIds, ElementsAre("CTask_00001", "CTask_00002"));
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "\"ComplexTasksStored\" holds an empty part"));
}

// Of "20,abc,22" two components can be read, enough to load CTask_00001. CTask_00002 has none and
// gives no record.
TEST_F(TaskStore, ComplexTaskWithoutReadableComponentsIsSkippedNotDeleted) {
  MM::SaveComplexTask(Complex("CTask_00001", {20, 21, 22}));
  MM::SaveComplexTask(Complex("CTask_00002", {30, 31, 32}));
  MM::NullComponentIdsFromComplexTask("CTask_00002");
  rt.prefs.SetString("ComplexTaskComponents_CTask_00001", "20,abc,22");
  MM::UpdateAllTasks();
  ASSERT_EQ(MM::complexTasks.size(), 1u);
  EXPECT_EQ(MM::complexTasks[0]->taskID, "CTask_00001");
  EXPECT_EQ(MM::complexTasks[0]->components.size(), 2u);
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "\"ComplexTaskComponents_CTask_00002\""));
  EXPECT_TRUE(AnyLineHas(logs, "unreadable part \"abc\""));
  EXPECT_THAT(MM::complexTasksIds, ElementsAre("CTask_00001", "CTask_00002"));
  // Rewriting the list must keep the id of the task that could not be loaded, or its stored data
  // would no longer be reachable from the list.
  MM::RemoveComplexTaskFromAvailable("CTask_00001");
  EXPECT_EQ(Text("ComplexTasksStored"), "CTask_00002");
}

}  // namespace
