#include "ui/UI_Manager.h"

#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "core/AppManager.h"
#include "engine/animation.h"
#include "engine/runtime.h"
#include "ui/UI_AchievementsManager.h"

void UI_Manager::UpdateTasksList() {}
// Until the main screen lands: the achievements panel opens and closes by its animation ids.
void UI_Manager::CheckUncheckedAchievements() {
  auto* scene = kinwell::engine::ActiveScene();
  if (auto* mark = scene ? scene->FindObject("AchievementsUnchecked") : nullptr)
    mark->SetActive(MemoryManager_Core::HasUncheckedAchievements());
}
void UI_Manager::OnClick_OpenAchievements() {
  MemoryManager_Core::SetHasUncheckedAchievements(false);
  CheckUncheckedAchievements();
  kinwell::engine::Animations::Restart("achievements_open");
  if (AppManager::instance && AppManager::instance->ui_AchievementsManager)
    AppManager::instance->ui_AchievementsManager->OnPanelOpen_InitUncheckedAchievements();
}
void UI_Manager::OnClick_CloseAchievements() {
  kinwell::engine::Animations::Restart("achievements_close");
  if (AppManager::instance && AppManager::instance->ui_AchievementsManager)
    AppManager::instance->ui_AchievementsManager->OnPanelClose();
}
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

KINWELL_REGISTER_CLASS(UI_Manager,
    .Action("OnClick_OpenAchievements", &UI_Manager::OnClick_OpenAchievements)
    .Action("OnClick_CloseAchievements", &UI_Manager::OnClick_CloseAchievements))
