#include "ui/UI_Manager.h"

#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "core/AppManager.h"
#include "engine/animation.h"
#include "engine/runtime.h"
#include "ui/C_TaskItem.h"
#include "ui/CreateTaskPanel.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CreateCTask.h"

void UI_Manager::CheckUncheckedAchievements() {}
void UI_Manager::StartIntroProcess() {
  ClassCollection::InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                                     MemoryManager_Core::GetCurrentWeekIndex());
}
void UI_Manager::MainButton_MoveIn() {}
void UI_Manager::UpdateTasksListWithNewItem(const TaskToDo&) {}
void UI_Manager::OnAnyTaskCompleted() {
  if (AppManager::instance) AppManager::instance->MakeTaskCompletedSound();
}

// Complex task cards and the create-task card, until the main screen brings the full list.
namespace {
kinwell::engine::GameObject* AddRow(UI_Manager& ui, const kinwell::engine::Template* tpl) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !ui.MP_scrollViewHolder || !tpl) return nullptr;
  return scene->Instantiate(tpl, ui.MP_scrollViewHolder);
}
TemplateHolder* Templates() {
  return AppManager::instance ? AppManager::instance->templateHolder : nullptr;
}
}  // namespace

void UI_Manager::UpdateTasksList() {
  auto* scene = kinwell::engine::ActiveScene();
  auto* templates = Templates();
  if (!scene || !templates || !MP_scrollViewHolder) return;
  for (auto& row : MP_scrollViewHolder->children)
    if (row->GetComponent<C_TaskItem>() || row->GetComponentInChildren<CreateTaskPanel>())
      scene->Destroy(row.get());
  if (MemoryManager_Core::tasks.empty() && MemoryManager_Core::complexTasks.empty()) {
    if (auto* node = AddRow(*this, templates->CreateTaskP))
      if (auto* panel = node->GetComponentInChildren<CreateTaskPanel>()) panel->SetPanelHolderZeroPosition();
    return;
  }
  for (const auto& task : MemoryManager_Core::complexTasks)
    if (auto* node = AddRow(*this, templates->MultiTaskP))
      if (auto* card = node->GetComponentInChildren<C_TaskItem>()) card->UpdateTaskUI(task);
}

void UI_Manager::UpdateTasksListWithNewItem(const ComplexTask& newComplexTask) {
  CheckCreateTaskPanel();
  auto* templates = Templates();
  if (!templates) return;
  // The card shares the store's record, as the list does after a rebuild.
  std::shared_ptr<ComplexTask> record;
  for (const auto& t : MemoryManager_Core::complexTasks)
    if (t && t->taskID == newComplexTask.taskID) record = t;
  if (!record) record = std::make_shared<ComplexTask>(newComplexTask);
  if (auto* node = AddRow(*this, templates->MultiTaskP))
    if (auto* card = node->GetComponentInChildren<C_TaskItem>()) card->UpdateTaskUI(record);
}

void UI_Manager::CheckCreateTaskPanel() {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene) return;
  for (auto* panel : scene->FindAll<CreateTaskPanel>()) scene->Destroy(panel->gameObject);
}

void UI_Manager::Create_CreateTaskPanel_WithAnimation() {
  auto* templates = Templates();
  if (!templates) return;
  if (auto* node = AddRow(*this, templates->CreateTaskP))
    if (auto* panel = node->GetComponentInChildren<CreateTaskPanel>()) panel->InitSpawnAnimation();
}

void UI_Manager::WaitForAWhile(float) {}
void UI_Manager::OnClick_OpenSubchoiceCreateTask() { OnClick_OpenCreateCTaskPanel(); }
void UI_Manager::OnClick_OpenCreateCTaskPanel() {
  WaitForAWhile(0.2f);
  kinwell::engine::Animations::Restart("createCTaskPanel_open");
  if (AppManager::instance && AppManager::instance->ui_CreateCTask)
    AppManager::instance->ui_CreateCTask->SetDefaultData();
}
void UI_Manager::OnClick_CloseCreateCTaskPanel() {
  WaitForAWhile(0.2f);
  kinwell::engine::Animations::Restart("createCTaskPanel_close");
}
void UI_Manager::OnComplexTaskCreated() {
  OnClick_CloseCreateCTaskPanel();
  if (auto* app = AppManager::instance) {
    app->MakeTaskCreatedSound();
    app->MakeHideActivitySound();
  }
}

KINWELL_REGISTER_CLASS(UI_Manager,
    .Ref("MP_scrollViewHolder", &UI_Manager::MP_scrollViewHolder)
    .Action("UpdateTasksList", &UI_Manager::UpdateTasksList)
    .Action("CheckCreateTaskPanel", &UI_Manager::CheckCreateTaskPanel)
    .Action("Create_CreateTaskPanel_WithAnimation", &UI_Manager::Create_CreateTaskPanel_WithAnimation)
    .Action("WaitForAWhile", &UI_Manager::WaitForAWhile)
    .Action("OnClick_OpenSubchoiceCreateTask", &UI_Manager::OnClick_OpenSubchoiceCreateTask)
    .Action("OnClick_OpenCreateCTaskPanel", &UI_Manager::OnClick_OpenCreateCTaskPanel)
    .Action("OnClick_CloseCreateCTaskPanel", &UI_Manager::OnClick_CloseCreateCTaskPanel)
    .Action("OnComplexTaskCreated", &UI_Manager::OnComplexTaskCreated))
