#include "ui/UI_Manager.h"

#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"

void UI_Manager::UpdateTasksList() {}
void UI_Manager::CheckUncheckedAchievements() {}
void UI_Manager::StartIntroProcess() {
  ClassCollection::InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                                     MemoryManager_Core::GetCurrentWeekIndex());
}
void UI_Manager::MainButton_MoveIn() {}
void UI_Manager::UpdateTasksListWithNewItem(const TaskToDo&) {}
void UI_Manager::OnAnyTaskCompleted() {}
void UI_Manager::OnTaskCreated() {}
void UI_Manager::Create_CreateTaskPanel_WithAnimation() {}
void UI_Manager::WaitForAWhile(float) {}
void UI_Manager::UpdateWeekTaskPanelOnTheFly() {}
void UI_Manager::OnClick_OpenCreateTaskPanel() {}
void UI_Manager::OnClick_CloseCreateTaskPanel() {}

KINWELL_REGISTER_CLASS(UI_Manager,
    .Action("OnClick_OpenCreateTaskPanel", &UI_Manager::OnClick_OpenCreateTaskPanel)
    .Action("OnClick_CloseCreateTaskPanel", &UI_Manager::OnClick_CloseCreateTaskPanel))
