#pragma once
#include <map>
#include <memory>
#include <string>

#include "achievements/IPlatformAchievement.h"
#include "engine/object.h"

// Front of the game-services achievements; owns the platform implementation.
class AchievementsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(AchievementsManager)
 public:
  // Empty until SetupAchievements; requests made before that are dropped, not queued.
  std::unique_ptr<IPlatformAchievement> Achievement;

  // Where unlocks and steps are reported: handed down by the app that holds the manager
  // (null while none does, when nothing is reported).
  static AchievementsManager* Reporter();
  static void SetReporter(AchievementsManager* manager);

  void SetupAchievements();
  void SendProgresFull(const std::string& achievementId);
  void SendProgresIncremental(const std::string& achievementId, int progress);
  void GetProgress(const std::string& achievementName);
  void OnDestroy() override;
};
