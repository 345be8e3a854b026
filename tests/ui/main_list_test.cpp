// The main list: the rebuild order, adding one card, the create-task card coming and going, and
// a long list that builds its rows as it is scrolled.
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "scene_fixture.h"
#include "ui/C_TaskItem.h"
#include "ui/TaskListViewItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"

namespace {

constexpr const char* kListScene = R"({"objects": [
  {"name": "Holder", "components": [{"class": "TemplateHolder", "refs": {
    "UpperDataPanel": "Upper", "WeeklyTaskP": "Week", "CreateTaskP": "Create",
    "SimpleTaskP": "Simple", "MultiTaskP": "Multi"}}]},
  {"name": "Main", "components": [{"class": "UI_Manager", "refs": {"templates": "Holder",
    "MP_scrollViewHolder": "List", "additionalCreateTaskBtn": "AddBtn"}}],
   "children": [{"name": "List", "scroll": {}}, {"name": "AddBtn", "active": false}]}
 ],
 "templates": {
  "Upper": {}, "Week": {"components": [{"class": "WeekTaskBox"}]},
  "Create": {"components": [{"class": "CreateTaskPanel"}]},
  "Simple": {"components": [{"class": "TaskListViewItem"}]},
  "Multi": {"components": [{"class": "C_TaskItem"}]}}
})";

std::shared_ptr<TaskToDo> Simple(int id) {
  auto t = std::make_shared<TaskToDo>();
  t->taskID = id;
  return t;
}
std::shared_ptr<ComplexTask> Complex(const std::string& id) {
  auto t = std::make_shared<ComplexTask>();
  t->taskID = id;
  return t;
}

struct ListFixture : ::testing::Test {
  kinwell::test::SceneFixture f;
  AppManager app;
  UI_Manager* ui = nullptr;

  void SetUp() override {
    MM::tasks.clear();
    MM::complexTasks.clear();
    f.Open(kListScene);
    app.Wire();
    app.templateHolder = f.scene->FindAll<TemplateHolder>().front();
    ui = f.scene->FindAll<UI_Manager>().front();
  }
  void TearDown() override {
    MM::tasks.clear();
    MM::complexTasks.clear();
  }
  // The rows as they stand after the frame: template names, with the task of each card.
  std::string Rows() {
    f.Frames(1);
    std::string out;
    for (auto& row : f.Find("List")->children) {
      if (!out.empty()) out += ' ';
      out += row->name;
      if (auto* c = row->GetComponent<TaskListViewItem>())
        out += ":" + std::to_string(c->assignedTask->taskID);
      if (auto* c = row->GetComponent<C_TaskItem>()) out += ":" + c->currentComplexTask->taskID;
    }
    return out;
  }
  bool AddShown() { return f.Find("AddBtn")->active; }
};

TEST_F(ListFixture, AnEmptyStoreShowsTheCreateCardAndHidesTheExtraButton) {
  ui->UpdateTasksList();
  EXPECT_EQ(Rows(), "Upper Week Create");
  EXPECT_FALSE(AddShown());
}

TEST_F(ListFixture, TheFirstTaskReplacesTheCreateCard) {
  ui->UpdateTasksList();
  MM::tasks.push_back(Simple(7));
  ui->UpdateTasksListWithNewItem(*MM::tasks.back());
  EXPECT_EQ(Rows(), "Upper Week Simple:7");
  EXPECT_TRUE(AddShown());
  EXPECT_EQ(f.Find("List")->children[2]->GetComponent<TaskListViewItem>()->assignedTask,
            MM::tasks.back())
      << "the card shares the loaded record";
}

TEST_F(ListFixture, ANewSimpleTaskStandsBelowComplexOnesUntilTheNextRebuild) {
  MM::tasks = {Simple(1)};
  MM::complexTasks = {Complex("CTask_00001")};
  ui->UpdateTasksList();
  EXPECT_EQ(Rows(), "Upper Week Simple:1 Multi:CTask_00001");
  MM::tasks.push_back(Simple(2));
  ui->UpdateTasksListWithNewItem(*MM::tasks.back());
  EXPECT_EQ(Rows(), "Upper Week Simple:1 Multi:CTask_00001 Simple:2");
  ui->UpdateTasksList();
  EXPECT_EQ(Rows(), "Upper Week Simple:1 Simple:2 Multi:CTask_00001");
}

TEST_F(ListFixture, CompletingTheLastTaskBringsTheCreateCardBack) {
  MM::tasks = {Simple(1)};
  ui->UpdateTasksList();
  EXPECT_TRUE(AddShown());
  // The card removes itself, then asks for the create-task card.
  f.scene->Destroy(f.Find("List")->children[2].get());
  MM::tasks.clear();
  ui->Create_CreateTaskPanel_WithAnimation();
  EXPECT_EQ(Rows(), "Upper Week Create");
  EXPECT_FALSE(AddShown());
  ui->UpdateWeekTaskPanelOnTheFly();
}

// A long list: 2 header rows, then task rows in batches as the list is scrolled near its end.
struct LongListFixture : ListFixture {
  static constexpr size_t kBatch = UI_Manager::kRowsPerBatch;
  void Fill(int simple, int complex) {
    for (int i = 1; i <= simple; ++i) MM::tasks.push_back(Simple(i));
    for (int i = 1; i <= complex; ++i)
      MM::complexTasks.push_back(Complex("CTask_" + std::to_string(i)));
  }
  size_t Built() {
    f.Frames(2);
    return f.Find("List")->children.size() - 2;
  }
  float& Scroll() { return f.Find("List")->scroll->position; }
  // Every row built, as a script sees them.
  std::string AllRows() {
    if (auto build = f.scene->buildDeferred) build();
    return Rows();
  }
};

TEST_F(LongListFixture, ALaunchBuildsOneBatchAndScrollingNearTheEndBuildsTheNext) {
  Fill(100, 10);
  ui->UpdateTasksList();
  EXPECT_EQ(Built(), kBatch);
  EXPECT_EQ(ui->UnbuiltRows(), 110 - kBatch);
  ASSERT_TRUE(f.scene->buildDeferred);
  Scroll() = 0.5f;
  EXPECT_EQ(Built(), kBatch) << "halfway down nothing new is needed";
  Scroll() = 1.0f;
  EXPECT_EQ(Built(), 2 * kBatch);
  // The rows in view stay in view: the position is now a fraction of a longer list.
  EXPECT_NEAR(Scroll(), (kBatch + 2.0f) / (2 * kBatch + 2.0f), 1e-4);
  EXPECT_EQ(Built(), 2 * kBatch) << "one batch per scroll, not one per frame";
  // Scrolled to the end again and again: the complex rows come last, once each.
  for (int i = 0; i < 5; ++i) {
    Scroll() = 1.0f;
    f.Frames(2);
  }
  EXPECT_EQ(Built(), 110u);
  EXPECT_EQ(ui->UnbuiltRows(), 0u);
  EXPECT_FALSE(f.scene->buildDeferred) << "nothing waits: scripts need not ask";
  EXPECT_EQ(f.Find("List")->children.back()->GetComponent<C_TaskItem>()->currentComplexTask->taskID,
            "CTask_10");
}

TEST_F(LongListFixture, ScriptsReachEveryRowAndNewOrRebuiltRowsKeepTheOrder) {
  Fill(kBatch + 1, 1);
  ui->UpdateTasksList();
  // A new task while rows wait goes after them, as on a list built whole.
  MM::tasks.push_back(Simple(500));
  ui->UpdateTasksListWithNewItem(*MM::tasks.back());
  EXPECT_EQ(Built(), kBatch);
  std::string want = "Upper Week";
  for (size_t i = 1; i <= kBatch + 1; ++i) want += " Simple:" + std::to_string(i);
  EXPECT_EQ(AllRows(), want + " Multi:CTask_1 Simple:500");
  // A rebuild while rows wait starts the queue over: no row twice, none lost.
  ui->UpdateTasksList();
  ui->UpdateTasksList();
  want.clear();
  for (size_t i = 1; i <= kBatch + 1; ++i) want += " Simple:" + std::to_string(i);
  EXPECT_EQ(AllRows(), "Upper Week" + want + " Simple:500 Multi:CTask_1");
}

// Scrolled far down and back up: never more than kMostRowsBuilt task rows, always a run of the
// list in its order, the row at the top of the view kept there, and every row reached again.
TEST_F(LongListFixture, RowsFarFromTheViewAreDroppedAndBuiltAgainOnTheWayBack) {
  constexpr size_t kMost = UI_Manager::kMostRowsBuilt;
  Fill(300, 5);
  ui->UpdateTasksList();
  std::vector<std::string> order;
  for (int i = 1; i <= 300; ++i) order.push_back("Simple:" + std::to_string(i));
  for (int i = 1; i <= 5; ++i) order.push_back("Multi:CTask_" + std::to_string(i));
  // The built rows are the dropped count's slice of the list, in order.
  auto expectRun = [&](const std::string& when) {
    std::string want = "Upper Week";
    const size_t from = ui->DroppedRows();
    for (size_t i = from; i < order.size() - ui->UnbuiltRows(); ++i) want += " " + order[i];
    EXPECT_EQ(Rows(), want) << when;
    EXPECT_LE(Built(), kMost) << when;
  };
  auto rowAtTop = [&] {
    auto& rows = f.Find("List")->children;
    return rows[static_cast<size_t>(Scroll() * static_cast<float>(rows.size()) + 1e-3f)]->name;
  };
  std::string atTop;
  for (int i = 0; i < 12 && ui->UnbuiltRows() > 0; ++i) {
    Scroll() = 0.8f;
    atTop = rowAtTop();
    const size_t dropped = ui->DroppedRows();
    f.Frames(2);
    expectRun("down, step " + std::to_string(i));
    if (ui->DroppedRows() > dropped) {
      EXPECT_EQ(rowAtTop(), atTop) << "the view stays put";
    }
  }
  EXPECT_EQ(ui->UnbuiltRows(), 0u);
  EXPECT_EQ(ui->DroppedRows(), order.size() - kMost);
  std::vector<float> answers;
  for (int i = 0; i < 12 && ui->DroppedRows() > 0; ++i) {
    Scroll() = 0.1f;
    // The page's own position is drawn first and answered a frame later, so the page hears of
    // the answer even when it is the list's last answer again (the page is elsewhere now).
    f.Frames(1);
    EXPECT_EQ(Scroll(), 0.1f) << "up, step " << i;
    f.Frames(1);
    answers.push_back(Scroll());
    expectRun("up, step " + std::to_string(i));
  }
  ASSERT_GE(answers.size(), 2u);
  EXPECT_EQ(answers[0], answers[1]) << "a steady list answers alike";
  EXPECT_EQ(ui->DroppedRows(), 0u);
  EXPECT_EQ(ui->UnbuiltRows(), order.size() - kMost) << "the tail went back to wait";
  // Dropped far down again, a script still reaches every row in order.
  for (int i = 0; i < 12 && ui->UnbuiltRows() > 0; ++i) {
    Scroll() = 1.0f;
    f.Frames(2);
  }
  ASSERT_GT(ui->DroppedRows(), 0u);
  std::string all = "Upper Week";
  for (const auto& r : order) all += " " + r;
  EXPECT_EQ(AllRows(), all);
  EXPECT_EQ(ui->DroppedRows(), 0u);
  EXPECT_FALSE(f.scene->buildDeferred);
}

TEST_F(LongListFixture, ABusyRowHoldsTheDropBackAndAFinishedTaskIsNotBuiltAgain) {
  constexpr size_t kMost = UI_Manager::kMostRowsBuilt;
  Fill(static_cast<int>(kMost + 2 * kBatch), 0);
  ui->UpdateTasksList();
  auto scrollDown = [&] {
    Scroll() = 1.0f;
    f.Frames(2);
  };
  while (Built() < kMost) scrollDown();
  // The first card still has something to do (a hug's bar still moving): it stays, and so do
  // the rows after it.
  auto* first = f.Find("List")->children[2]->GetComponent<TaskListViewItem>();
  const auto pending = first->Invoke([] {}, 60);
  scrollDown();
  EXPECT_EQ(ui->DroppedRows(), 0u);
  EXPECT_EQ(Built(), kMost + kBatch) << "one batch a scroll, none after it while rows wait";
  first->CancelInvoke(pending);
  scrollDown();
  EXPECT_EQ(ui->DroppedRows(), 2 * kBatch) << "the next scroll drops what was held back";
  EXPECT_EQ(Built(), kMost);
  // A task that ends while its row is dropped is not shown again; its neighbours are.
  std::erase_if(MM::tasks, [](const auto& t) { return t->taskID == 5; });
  // A busy row at the far end does not keep the rows above from coming back (at the top of
  // the list the page has no further scroll to report).
  auto* last = f.Find("List")->children.back()->GetComponent<TaskListViewItem>();
  last->Invoke([] {}, 60);
  for (int i = 0; i < 10 && ui->DroppedRows() > 0; ++i) {
    Scroll() = 0.f;
    f.Frames(2);
  }
  EXPECT_EQ(ui->DroppedRows(), 0u);
  const std::string rows = Rows();
  EXPECT_EQ(rows.find("Simple:5 "), std::string::npos);
  EXPECT_EQ(rows.rfind("Upper Week Simple:1 Simple:2 Simple:3 Simple:4 Simple:6 ", 0), 0u) << rows;
}

}  // namespace
