#include "achievements/MemoryManager_Addon_2_Achievements.h"

#include "engine/runtime.h"

void MemoryManager_Addon_2_Achievements::CheckAchievements() {}
void MemoryManager_Addon_2_Achievements::NullAchievements() {}
void MemoryManager_Addon_2_Achievements::CustomAchievementIncrementalReport(AchievementSpecified,
                                                                           int) {}
void MemoryManager_Addon_2_Achievements::AddCollectedHugTypeForAchievement(HugPerson) {}
std::string MemoryManager_Addon_2_Achievements::GetAchievementIdBySpecType(AchievementSpecified) {
  return "";
}
int MemoryManager_Addon_2_Achievements::GetHugsTotal() {
  return kinwell::engine::Prefs().GetInt("HugsTotal", 0);
}
void MemoryManager_Addon_2_Achievements::SetHugsTotal(int newValue) {
  kinwell::engine::Prefs().SetInt("HugsTotal", newValue);
}
