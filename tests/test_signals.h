/*
 * Turns what the model reports through AppSignals into plain strings in calls, in the order the
 * calls came, so a test can compare a whole sequence as text. The other direction is answered from
 * public fields: a test sets useLogs, achievements and notifications itself, while level is filled
 * by NewLevel or by the test. The link to the model is the static pointer
 * MemoryManager_Core::signals, so one object at a time receives the reports, namely the one
 * constructed last.
 */
#pragma once
// The app above the model, for tests of the layers below the screens: it records what they
// report upward, one line a call, and holds the parts a test gives them. Wired into the model
// for the object's lifetime.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/AppSignals.h"
#include "model/MemoryManager_Core.h"
#include "progression/LevelProgress.h"

namespace kinwell::test {

class TestSignals : public AppSignals {
 public:
  TestSignals() { MemoryManager_Core::signals = this; }
  ~TestSignals() override {
    // Clears the pointer only while it still points here: if a second object was constructed
    // meanwhile, destroying the first leaves the second wired.
    if (MemoryManager_Core::signals == this) MemoryManager_Core::signals = nullptr;
  }
  // The model holds this object's address, so a copy would receive no reports.
  TestSignals(const TestSignals&) = delete;
  TestSignals& operator=(const TestSignals&) = delete;

  void TaskCreated(const TaskToDo& task) override {
    calls.push_back(fmt::format("TaskCreated {}", task.taskID));
  }
  void TasksListChanged() override { calls.push_back("TasksListChanged"); }
  void TaskCompleted(HugPerson person, const std::string& label, int32_t hugs) override {
    // The quotes keep an empty label visible as "" between the person and the hug count.
    calls.push_back(fmt::format("TaskCompleted {} \"{}\" {}", ToString(person), label, hugs));
  }
  void ProgressRestored() override { calls.push_back("ProgressRestored"); }
  void EndorphinsChanged() override { calls.push_back("EndorphinsChanged"); }
  void AchievementItemsChanged() override { calls.push_back("AchievementItemsChanged"); }
  void AchievementsUnchecked() override { calls.push_back("AchievementsUnchecked"); }
  void ServicesButton(ServicesButtonState state) override {
    calls.push_back(fmt::format("ServicesButton {}", static_cast<int32_t>(state)));
  }
  void ExperiencePopup(const LevelProgress& from, int32_t toWeek, int32_t toLevel) override {
    calls.push_back(fmt::format("ExperiencePopup week+{} level+{} from {}/{}", toWeek, toLevel,
                                from.currentWeekStarsExperience, from.currentWeekGoal));
  }
  void ProfileValues(const LevelProgress& shown) override {
    calls.push_back(fmt::format("ProfileValues level={}", shown.currentLevel));
  }
  void FloatingText(const std::string& text) override { calls.push_back("FloatingText " + text); }

  bool UseLogs() const override { return useLogs; }
  LevelProgress* Level() override { return level.get(); }
  // Replaces and destroys the level held before, so a pointer got earlier from Level() or
  // NewLevel() dangles after this call. The object stays owned here.
  LevelProgress* NewLevel(int32_t currentLevel, int32_t weekIndex) override {
    level = std::make_unique<LevelProgress>(currentLevel, weekIndex);
    return level.get();
  }
  AchievementsManager* Achievements() override { return achievements; }
  NotificationsManager* Notifications() override { return notifications; }

  // The calls so far, and none after.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  bool useLogs = true;
  std::unique_ptr<LevelProgress> level;
  // Borrowed, unlike level: the test owns these two managers and keeps them alive while the model
  // may ask for them. Null until set.
  AchievementsManager* achievements = nullptr;
  NotificationsManager* notifications = nullptr;
  std::vector<std::string> calls;
};

}  // namespace kinwell::test
