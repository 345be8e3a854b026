/*
 * Adds a reward to the meter first, so that the achievement check sees the new amount.
 */
#include "game/Rewards.h"

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

namespace game {

void AddEndorphins(float amount) {
  MemoryManager_Addon_1_Endorphins::AddEndorphins(amount);
  MemoryManager_Addon_2_Achievements::CheckAchievements();
}

}  // namespace game
