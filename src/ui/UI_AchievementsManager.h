#pragma once
#include "engine/object.h"

// The achievements panel.
class UI_AchievementsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_AchievementsManager)
 public:
  void InitProcess();
  void CheckAchievementItems();
  void OnPanelOpen_InitUncheckedAchievements();
  void OnPanelClose();
};
