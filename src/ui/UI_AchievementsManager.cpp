#include "ui/UI_AchievementsManager.h"

void UI_AchievementsManager::InitProcess() {}

KINWELL_REGISTER_CLASS(UI_AchievementsManager)
