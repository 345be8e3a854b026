#include "ui/UI_AchievementsManager.h"

void UI_AchievementsManager::InitProcess() {}
void UI_AchievementsManager::CheckAchievementItems() {}

KINWELL_REGISTER_CLASS(UI_AchievementsManager)
