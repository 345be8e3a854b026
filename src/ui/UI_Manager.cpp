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

KINWELL_REGISTER_CLASS(UI_Manager)
