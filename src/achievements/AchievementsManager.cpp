#include "achievements/AchievementsManager.h"

void AchievementsManager::SetupAchievements() {}
void AchievementsManager::SendProgresFull(const std::string&) {}
void AchievementsManager::SendProgresIncremental(const std::string&, int) {}

KINWELL_REGISTER_CLASS(AchievementsManager)
