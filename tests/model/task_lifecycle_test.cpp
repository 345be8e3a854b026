/*
 * Checks a hug task's life from creation through hugs to completion, expiry or wiping, together
 * with its notifications, the signals to the screens and the hug log. Tests mostly save tasks to
 * the store, call UpdateAllTasks to load them into MM::tasks and MM::complexTasks, and then act on
 * the loaded records. The fixture hangs a fake notification adapter under the app, so cancelled
 * ids can be read back. Both app.Take() and rt.Logs() empty what they return, which is why some
 * calls discard the result: they clear the ground for the next check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/Progress.h"
#include "game/TasksManager.h"
#include "history/HugHistory.h"
#include "model/MemoryManager_Core.h"
#include "notifications/INotification.h"
#include "notifications/NotificationsManager.h"
#include "test_runtime.h"
#include "test_signals.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;
using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

// Remembers cancelled ids in the order of the calls. The other methods have no effect, and the two
// that must return an id return 0.
class FakeNotification : public Organizer::Notifications::Platforms::INotification {
 public:
  void InitNotifications(kinwell::engine::Component*) override {}
  int32_t CreateNotification(const std::string&, const std::string&, DateTime) override {
    return 0;
  }
  int32_t CreateRewardNotification(const std::string&, const std::string&, DateTime,
                                   int32_t) override {
    return 0;
  }
  void CancelNotification(int32_t id) override { cancelled.push_back(id); }
  void RescheduleNotification(const std::string&, const std::string&, DateTime, int32_t,
                              int32_t) override {}
  void CheckNotificationReward() override {}
  void CreateNotificationWithLargeIcon(const std::string&, const std::string&, DateTime) override {}
  std::vector<int32_t> cancelled;
};

// Counts matching lines, not matches within a line. Needed where a warning must appear exactly
// once, which AnyLineHas can't tell.
int Count(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

class TaskLifecycle : public ::testing::Test {
 protected:
  // The app and the manager keep plain pointers to fixture members, which live until the test is
  // over.
  void SetUp() override {
    notifications.Notification = &fake;
    app.notifications = &notifications;
    // Brings the shared task lists in line with this test's empty store before anything is saved.
    MM::UpdateAllTasks();
    app.NewLevel(1, 0)->InitNewWeekSetups(false, false);
  }

  // The packed texts hold relationship, label and avatar in "Dad|Bob|2", and the reminder id
  // followed by the failure notice id in "5|6".
  TaskToDo Task(int32_t id, const std::string& deadline, int32_t progress = 0, int32_t total = 4) {
    return TaskToDo(id, "Dad|Bob|2", rt.Now().ToStored(), deadline, "Hug", progress, total, "5|6");
  }
  // Sub-tasks are numbered from 100, one per entry in totals. Their own deadline is "none", since
  // it is the complex task's deadline that the overdue check goes by.
  ComplexTask Complex(const std::string& id, const std::string& deadline,
                      std::vector<int32_t> totals) {
    std::vector<std::shared_ptr<TaskToDo>> subs;
    int32_t subId = 100;
    for (int32_t t : totals)
      subs.push_back(std::make_shared<TaskToDo>(Task(subId++, "none", 0, t)));
    return ComplexTask(id, rt.Now().ToStored(), deadline, subs, "Family");
  }
  // Reads as 50 while nothing is stored, so one completion worth 5 shows as 55.
  float Endorphins() { return rt.prefs.GetFloat("EndorphinsAmount", 50.0f); }

  TestRuntime rt;
  FakeNotification fake;
  NotificationsManager notifications;
  kinwell::test::TestSignals app;
};

// The deadline itself still belongs to the task: one second before and the exact instant leave it
// running, one second after fails it.
TEST_F(TaskLifecycle, TaskRunsAtItsDeadlineInstantAndFailsOneSecondLater) {
  const DateTime deadline(2024, 12, 20, 23, 59, 0);
  struct Case {
    TimeSpan after;
    bool failed;
  };
  for (const Case c : {Case{TimeSpan(0, 0, 0, -1), false}, Case{TimeSpan(), false},
                       Case{TimeSpan(0, 0, 0, 1), true}}) {
    // The failure count and the task list outlive a round of the loop, so both are put back before
    // the next case.
    MM::NullTasks();
    MM::UpdateAllTasks();
    rt.prefs.SetInt("HugTasksFailed", 0);
    MM::SaveTask(Task(1, deadline.ToStored()));
    MM::UpdateAllTasks();
    rt.SetNow(deadline + c.after);
    rt.Logs();
    MM::CheckOverdueTasks();
    EXPECT_EQ(MM::GetHugTasksFailed(), c.failed ? 1 : 0) << c.after.ToString();
    EXPECT_EQ(MM::GetTasks(), c.failed ? "" : "1");
    EXPECT_EQ(MM::tasks.size(), c.failed ? 0u : 1u);
    EXPECT_EQ(AnyLineHas(rt.Logs(), "Found expired task! ID:1 Removing it from list"), c.failed);
  }
}

// Tasks 1 and 3 and CTask_00001 are past due, which makes 3. Task 2 sits between the two expired
// ones and must survive their removal; its deadline is still hours away at 10:00.
TEST_F(TaskLifecycle, EveryExpiredTaskOfBothKindsCountsAsFailed) {
  const std::string yesterday = DateTime(2024, 12, 17, 23, 59, 0).ToStored();
  MM::SaveTask(Task(1, yesterday));
  MM::SaveTask(Task(2, DateTime(2024, 12, 18, 23, 59, 0).ToStored()));  // later today
  MM::SaveTask(Task(3, yesterday));
  MM::SaveComplexTask(
      Complex("CTask_00001", DateTime(2024, 12, 17, 23, 59, 59).ToStored(), {1, 1, 1}));
  MM::SaveComplexTask(
      Complex("CTask_00002", DateTime(2024, 12, 25, 23, 59, 59).ToStored(), {1, 1, 1}));
  MM::UpdateAllTasks();
  MM::CheckOverdueTasks();
  MM::CheckOverdueComplexTasks();  // start-up runs it twice; the second finds nothing
  EXPECT_EQ(MM::GetHugTasksFailed(), 3);
  EXPECT_EQ(MM::GetTasks(), "2");
  EXPECT_EQ(MM::GetComplexTasks(), "CTask_00002");
  ASSERT_EQ(MM::complexTasks.size(), 1u);
  EXPECT_TRUE(
      AnyLineHas(rt.Logs(), "Found expired complex task! ID:CTask_00001 Removing it from list"));
}

// Neither "none" nor an impossible date counts as expired, not even in 2030: a task is failed only
// on a deadline that can be read. Each pass warns once per task, so the second pass repeats the
// warning.
TEST_F(TaskLifecycle, UnreadableDeadlineKeepsTheTaskRunningWithOneWarningPerStart) {
  MM::SaveTask(Task(1, "none"));
  MM::SaveComplexTask(Complex("CTask_00001", "13/45/2024 99:00:00", {1, 1, 1}));
  MM::UpdateAllTasks();
  rt.SetNow(DateTime(2030, 1, 1));
  for (int start = 0; start < 2; ++start) {
    MM::CheckOverdueTasks();
    MM::CheckOverdueComplexTasks();
    const auto logs = rt.Logs();
    EXPECT_EQ(Count(logs, "[warn] Running task ID:1 has no readable deadline"), 1);
    EXPECT_EQ(Count(logs, "[warn] Running complex task ID:CTask_00001 has no readable deadline"),
              1);
  }
  EXPECT_EQ(MM::GetHugTasksFailed(), 0);
  EXPECT_EQ(MM::tasks.size(), 1u);
  EXPECT_EQ(MM::complexTasks.size(), 1u);
}

// The task starts at 2 of 4. The first hug only stores 3 and returns false; the second reaches 4
// and sets off the completion.
TEST_F(TaskLifecycle, LastHugCompletesTheSimpleTaskInOrder) {
  MM::SaveTask(Task(1, "12/31/2024 23:59:00", 2, 4));
  MM::UpdateAllTasks();
  TaskToDo& card = *MM::tasks[0];
  EXPECT_FALSE(TasksManager::AddHugToSimpleTask(card));
  EXPECT_EQ(rt.prefs.GetInt("1-taskCurrProgress", -1), 3);
  EXPECT_TRUE(fake.cancelled.empty());

  // Starts at a value the store never gives here, so a callback that was never run would be
  // noticed.
  float endorphinsWhenShrinking = -1;
  app.Take();
  // The callback runs in the middle of the completion. By then the signal has been sent and the
  // endorphins are already at 55, so a screen that redraws from here sees final values.
  EXPECT_TRUE(TasksManager::AddHugToSimpleTask(*MM::tasks[0], [&] {
    endorphinsWhenShrinking = Endorphins();
    // The screens hear of the completion before the card shrinks.
    EXPECT_THAT(app.Take(), Contains("TaskCompleted Dad \"Bob\" 4"));
  }));
  // The task's full total is credited: 4, although only two hugs were given in this test.
  EXPECT_EQ(rt.prefs.GetInt("HugsTotal", 0), 4) << "OnTaskCompleted got the task's hugs";
  EXPECT_EQ(MM::GetHugTasksCompleted(), 1);
  EXPECT_THAT(fake.cancelled, ElementsAre(5, 6));
  EXPECT_EQ(MM::GetTasks(), "");
  EXPECT_TRUE(MM::tasks.empty());
  EXPECT_FLOAT_EQ(Endorphins(), 55.0f);
  EXPECT_FLOAT_EQ(endorphinsWhenShrinking, 55.0f);
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Task completed!"));
}

// One required hug, so a single call completes the task and cancels its notifications. The
// unreadable first id must not keep the second one, 6, from being cancelled.
TEST_F(TaskLifecycle, NotificationIdThatIsNoNumberIsSkippedWithAWarning) {
  TaskToDo task = Task(1, "12/31/2024 23:59:00", 0, 1);
  task.taskNotifID.simpleReminderID = "none";
  MM::SaveTask(task);
  TasksManager::AddHugToSimpleTask(task);
  EXPECT_THAT(fake.cancelled, ElementsAre(6));
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] Notification id \"none\" is not a number"));
  // Without an adapter nothing is cancelled and nothing breaks.
  notifications.Notification = nullptr;
  TasksManager::CancelStoredNotification("7");
  EXPECT_THAT(fake.cancelled, ElementsAre(6));
}

TEST_F(TaskLifecycle, ComplexTaskIsWorthOnePointTwoTimesItsHugs) {
  struct Case {
    std::vector<int32_t> totals;
    int32_t hugs;
  };
  for (const Case& c : {Case{{2, 3, 5}, 12}, Case{{4, 4, 5}, 15}, Case{{1, 1, 1}, 3}})
    EXPECT_EQ(TasksManager::ComplexTaskHugsTotal(Complex("C", "none", c.totals)), c.hugs);
}

TEST_F(TaskLifecycle, CreateTaskStoresTheTaskWithItsNotificationIds) {
  TasksManager manager;
  const Person dad(HugPerson::Dad, "Bob", 2);
  EXPECT_EQ(TasksManager::ReminderText(dad), "It's time to hug your Dad, Bob");
  // An empty label is put into the sentence as it is, which leaves the comma and two spaces.
  EXPECT_EQ(TasksManager::FailedText(Person(HugPerson::Mom, "", 1)),
            "You didn't hug your Mom,  enough times, try again next time.");
  const DateTime deadline(2024, 12, 20, 23, 59, 0);
  manager.CreateTask(dad, ClassCollection::GetNotificationDateTime(70, deadline), deadline, "Walk",
                     3);
  EXPECT_EQ(MM::GetTasks(), "1");
  // The test does not reload here: CreateTask itself brings the new task into the loaded list.
  ASSERT_EQ(MM::tasks.size(), 1u);
  EXPECT_EQ(MM::tasks[0]->taskStartTime, "12/18/2024 10:00:00");
  EXPECT_EQ(MM::tasks[0]->taskExpirationTime, "12/20/2024 23:59:00");
  EXPECT_EQ(MM::tasks[0]->totalReqProgress, 3);
  EXPECT_EQ(rt.prefs.GetString("1-taskNotifID", ""), "-1|-1") << "no scheduler in this test";
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Created task"));
  EXPECT_THAT(app.Take(), Contains("TaskCreated 1"));

  manager.ShowAllTasks();
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "---TASKS DATA---"));
  EXPECT_TRUE(AnyLineHas(logs, "Total tasks amount: 1"));
  EXPECT_TRUE(AnyLineHas(logs, "<>ID: 1"));
  // Empties both the stored list and the loaded one, and sends a single signal. The exact match
  // works because the creation signals were already taken above.
  manager.WipeTasks();
  EXPECT_EQ(MM::GetTasks(), "");
  EXPECT_TRUE(MM::tasks.empty());
  EXPECT_THAT(app.Take(), ElementsAre("TasksListChanged"));
}

// Wiped tasks leave no reminder or failure notice behind to fire for a task that is gone.
TEST_F(TaskLifecycle, WipeTasksCancelsTheirNotifications) {
  // Carries the helper's ids "5|6", so the wipe must cancel both, reminder first.
  MM::SaveTask(Task(3, "12/20/2024 23:59:00"));
  MM::UpdateAllTasks();
  TasksManager manager;
  manager.WipeTasks();
  EXPECT_EQ(fake.cancelled, (std::vector<int32_t>{5, 6}));
  EXPECT_TRUE(MM::tasks.empty());
}

}  // namespace

// Every hug is logged with its person and kind; expired tasks keep their log, a reset clears it.
TEST_F(TaskLifecycle, HugsAreLoggedAndOnlyAResetForgetsThem) {
  // A label with accents and joined emoji must come back from the log byte for byte.
  TaskToDo simple(1, "Friend|Zoë 🐻‍❄️|9", rt.Now().ToStored(),
                  DateTime(2024, 12, 19).ToStored(), "Hug", 0, 2, "5|6");
  MM::SaveTask(simple);
  MM::SaveComplexTask(Complex("CTask_00001", DateTime(2024, 12, 25).ToStored(), {2}));
  MM::UpdateAllTasks();
  // Receives the id of the log row written for the hug, which is compared with the stored row
  // below.
  int64_t id = 0;
  EXPECT_FALSE(TasksManager::AddHugToSimpleTask(*MM::tasks[0], {}, &id));
  // One hour later, so that the two rows differ in time.
  rt.SetNow(rt.Now() + TimeSpan(0, 1, 0, 0));
  ComplexTask opened = *MM::complexTasks[0];
  // The parent's id is passed along because the log row of a sub-task names it; the row's task id
  // is the sub-task's own, 100.
  TasksManager::AddHugToSubTask(*opened.components[0], opened.taskID);

  const auto rows = rt.prefs.AllHugs();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, id);
  EXPECT_EQ(rows[0].kind, "simple");
  EXPECT_EQ(rows[0].taskId, 1);
  EXPECT_EQ(rows[0].label, "Zoë 🐻‍❄️");
  EXPECT_EQ(rows[0].relationship, static_cast<int32_t>(HugPerson::Friend));
  EXPECT_EQ(rows[0].avatar, 9);
  EXPECT_EQ(rows[0].atMs, history::ToLogMs(DateTime(2024, 12, 18, 10, 0, 0)));
  EXPECT_EQ(rows[1].kind, "sub");
  EXPECT_EQ(rows[1].parentId, "CTask_00001");
  EXPECT_EQ(rows[1].taskId, 100);

  // Past both deadlines, 12/19 and 12/25, with one hug still open on each task, so both expire.
  rt.SetNow(DateTime(2024, 12, 30));
  MM::CheckOverdueTasks();
  MM::CheckOverdueComplexTasks();
  EXPECT_EQ(rt.prefs.AllHugs().size(), 2u);
  game::NullProgress();
  EXPECT_TRUE(rt.prefs.AllHugs().empty());
}
