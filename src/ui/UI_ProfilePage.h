#pragma once
#include <cstdint>

#include "engine/object.h"

// The profile page. Until the page itself lands this keeps only the main screen's upper
// data line (level, active tasks, level bar, avatar) up to date.
class UI_ProfilePage : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_ProfilePage)
 public:
  enum class ServicesButtonState : int32_t { Connect = 0, Disconnect = 1, Hidden = 2 };

  ServicesButtonState currentBtnState = ServicesButtonState::Connect;

  kinwell::engine::GameObject* upperData_LevelTxt = nullptr;
  kinwell::engine::GameObject* upperData_ActiveTasksTxt = nullptr;
  kinwell::engine::GameObject* upperData_ProgressBarTxt = nullptr;
  kinwell::engine::GameObject* personIconMainPage = nullptr;
  kinwell::engine::GameObject* personIconProfilePage = nullptr;

  void SetValues(int32_t currentLevel, int32_t weekNumber, int32_t currentGlobalExperience,
                 int32_t levelRequirement, int32_t currentWeekStars, int32_t weekGoal,
                 int32_t tasksCompleted, int32_t tasksFailed, int32_t weeksCompleted);
  void LittleUIUpdate_UpperData();
  void SetPersonIconPageIcon();
  void SetServicesButtonState(ServicesButtonState newState);
};
