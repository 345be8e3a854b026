#include "achievements/MemoryManager_Addon_2_Achievements.h"

void MemoryManager_Addon_2_Achievements::CheckAchievements() {}
void MemoryManager_Addon_2_Achievements::NullAchievements() {}
std::string MemoryManager_Addon_2_Achievements::GetAchievementIdBySpecType(AchievementSpecified) {
  return "";
}
