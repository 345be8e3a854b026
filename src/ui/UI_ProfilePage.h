#pragma once
#include <cstdint>

#include "engine/object.h"

// The profile page.
class UI_ProfilePage : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_ProfilePage)
 public:
  enum class ServicesButtonState : int32_t { Connect = 0, Disconnect = 1, Hidden = 2 };

  ServicesButtonState currentBtnState = ServicesButtonState::Connect;

  void SetValues(int32_t currentLevel, int32_t weekNumber, int32_t currentGlobalExperience,
                 int32_t levelRequirement, int32_t currentWeekStars, int32_t weekGoal,
                 int32_t tasksCompleted, int32_t tasksFailed, int32_t weeksCompleted);
  void SetServicesButtonState(ServicesButtonState newState);
};
