#pragma once
// The few calls the model, progression, achievements and cloud code make upward, to whatever
// shows them, and the app-wide parts they reach. The app manager implements it and forwards
// to the screens; code below the screens knows only this. Every call does nothing (and every
// query answers null) until something is wired, so a model used on its own stays quiet.
#include <cstdint>
#include <string>

#include "model/Enums.h"

class TaskToDo;
class LevelProgress;
class AchievementsManager;
class NotificationsManager;
class EndorphinsCurve;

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

  // What the app has wired; null while absent.
  virtual bool UseLogs() const { return false; }
  virtual LevelProgress* Level() { return nullptr; }
  // Replaces the live level model by a new one and returns it (null when no app owns one).
  virtual LevelProgress* NewLevel(int32_t /*level*/, int32_t /*weekIndex*/) { return nullptr; }
  virtual AchievementsManager* Achievements() { return nullptr; }
  virtual NotificationsManager* Notifications() { return nullptr; }
  virtual const EndorphinsCurve* Curve() { return nullptr; }
};
