#pragma once
// The few calls the model, progression, achievements, cloud and game code make upward, to
// whatever shows them. The app manager implements it and forwards to the screens; code below
// the screens knows only this. Every call does nothing until something is wired, so a model
// used on its own stays quiet. What the rules work with (the level model, the notifications
// manager, the curve) is not asked for here: the session hands it down (game/GameContext.h).
#include <cstdint>
#include <string>

#include "model/Enums.h"

class TaskToDo;
class LevelProgress;

// What the profile page's services button offers.
enum class ServicesButtonState : int32_t { Connect = 0, Disconnect = 1, Hidden = 2 };

class AppSignals {
 public:
  virtual ~AppSignals() = default;

  // Tasks.
  virtual void TaskCreated(const TaskToDo&) {}
  virtual void TasksListChanged() {}
  virtual void TaskCompleted(HugPerson, const std::string& /*label*/, int32_t /*hugs*/) {}
  // Cloud values replaced local progress: the profile and the stored gender are shown again.
  virtual void ProgressRestored() {}

  // Meter, achievements, level.
  virtual void EndorphinsChanged() {}
  virtual void AchievementItemsChanged() {}
  virtual void AchievementsUnchecked() {}
  virtual void ServicesButton(ServicesButtonState) {}
  // A gain of week stars and level experience, shown from the model's values before the gain.
  virtual void ExperiencePopup(const LevelProgress&, int32_t /*toWeek*/, int32_t /*toLevel*/) {}
  virtual void ProfileValues(const LevelProgress&) {}
  virtual void FloatingText(const std::string&) {}

  // Whether the app's switchable diagnostic log writes.
  virtual bool UseLogs() const { return false; }
};
