#pragma once
#include <string>

#include "model/Enums.h"

// Static front over the achievement counters and unlock flags.
class MemoryManager_Addon_2_Achievements {
 public:
  static void CheckAchievements();
  static void NullAchievements();
  static std::string GetAchievementIdBySpecType(AchievementSpecified specType);
  static void CustomAchievementIncrementalReport(AchievementSpecified specifiedAchievement,
                                                 int progress);
  static void AddCollectedHugTypeForAchievement(HugPerson hugPerson);
  static int GetHugsTotal();
  static void SetHugsTotal(int newValue);
};
