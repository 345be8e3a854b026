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
void UI_Manager::WaitForAWhile(float) {}
void UI_Manager::MainButton_ToBackState() {}
void UI_Manager::MainButton_ToMainState() {}
void UI_Manager::MainButton_MoveOut() {}
void UI_Manager::PlayMainButtonPressedAnimation() {}
void UI_Manager::GoToIntro_4() {}

KINWELL_REGISTER_CLASS(UI_Manager)
