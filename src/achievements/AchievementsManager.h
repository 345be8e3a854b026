#pragma once
#include <string>

#include "engine/object.h"

// Front of the game-services achievements.
class AchievementsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(AchievementsManager)
 public:
  void SetupAchievements();
  void SendProgresFull(const std::string& achievementId);
  void SendProgresIncremental(const std::string& achievementId, int progress);
};
