// The main list: the rebuild order, adding one card, and the create-task card coming and going.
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
using MM = MemoryManager_Core;

constexpr const char* kScene = R"({"objects": [
  {"name": "Holder", "components": [{"class": "TemplateHolder", "refs": {
    "UpperDataPanel": "Upper", "WeeklyTaskP": "Week", "CreateTaskP": "Create",
    "SimpleTaskP": "Simple", "MultiTaskP": "Multi"}}]},
  {"name": "Main", "components": [{"class": "UI_Manager", "refs": {
    "MP_scrollViewHolder": "List", "additionalCreateTaskBtn": "AddBtn"}}],
   "children": [{"name": "List"}, {"name": "AddBtn", "active": false}]}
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
    f.Open(kScene);
    AppManager::instance = &app;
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
      if (auto* c = row->GetComponent<TaskListViewItem>()) out += ":" + std::to_string(c->assignedTask->taskID);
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
  EXPECT_EQ(f.Find("List")->children[2]->GetComponent<TaskListViewItem>()->assignedTask, MM::tasks.back())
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

TEST_F(ListFixture, EachInputBlockReplacesTheOneBefore) {
  auto* block = f.Find("AddBtn");  // any node will do as the overlay
  ui->antiClickBlockingPanel = block;
  ui->WaitForAWhile(0.2f);
  f.Seconds(0.1);
  ui->WaitForAWhile(0.2f);
  f.Seconds(0.15);
  EXPECT_TRUE(block->active) << "0.25 s after the first, 0.15 s after the second";
  f.Seconds(0.1);
  EXPECT_FALSE(block->active);
}

}  // namespace
