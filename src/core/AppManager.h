#pragma once
// Placeholder until the real application manager lands; keeps the members other code uses.
#include <memory>

#include "achievements/AchievementsManager.h"
#include "engine/object.h"
#include "progression/LevelProgress.h"

class AppManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(AppManager)
 public:
  static AppManager* instance;
  bool useLogs = true;
  bool allowFloatingText = true;
  std::unique_ptr<LevelProgress> levelProgress;
  AchievementsManager* achievementsManager = nullptr;
};
