#include "ui/UI_AchievementsManager.h"

void UI_AchievementsManager::InitProcess() {}
void UI_AchievementsManager::CheckAchievementItems() {}
void UI_AchievementsManager::OnPanelOpen_InitUncheckedAchievements() {}
void UI_AchievementsManager::OnPanelClose() {}

KINWELL_REGISTER_CLASS(UI_AchievementsManager)
