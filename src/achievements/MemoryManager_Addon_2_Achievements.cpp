#include "achievements/MemoryManager_Addon_2_Achievements.h"

void MemoryManager_Addon_2_Achievements::CheckAchievements() {}
void MemoryManager_Addon_2_Achievements::NullAchievements() {}
void MemoryManager_Addon_2_Achievements::CustomAchievementIncrementalReport(AchievementSpecified,
                                                                           int) {}
void MemoryManager_Addon_2_Achievements::AddCollectedHugTypeForAchievement(HugPerson) {}
std::string MemoryManager_Addon_2_Achievements::GetAchievementIdBySpecType(AchievementSpecified) {
  return "";
}
