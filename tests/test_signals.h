#pragma once
// The app above the model, for tests of the layers below the screens: it records what they
// report upward, one line a call, and holds the parts a test gives them (in a game context of
// its own). Wired into the model and installed for the object's lifetime.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "achievements/AchievementsManager.h"
#include "game/GameContext.h"
#include "game/Install.h"
#include "game/LevelProgress.h"
#include "model/AppSignals.h"
#include "model/MemoryManager_Core.h"

namespace kinwell::test {

class TestSignals : public AppSignals {
 public:
  TestSignals() {
    MemoryManager_Core::signals = this;
    game::Install(&game);
  }
  ~TestSignals() override {
    if (MemoryManager_Core::signals == this) MemoryManager_Core::signals = nullptr;
    if (GameContext::Current() == &game) game::Install(nullptr);
    AchievementsManager::SetReporter(nullptr);
  }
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
  LevelProgress* NewLevel(int32_t currentLevel, int32_t weekIndex) {
    return game.NewLevel(currentLevel, weekIndex);
  }

  // The calls so far, and none after.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  // Assigning a manager hands it down as the achievements' reporter.
  struct ReporterSlot {
    ReporterSlot& operator=(AchievementsManager* manager) {
      AchievementsManager::SetReporter(manager);
      return *this;
    }
  };

  bool useLogs = true;
  GameContext game;
  std::unique_ptr<LevelProgress>& level = game.level;
  ReporterSlot achievements;
  kinwell::engine::Ref<NotificationsManager>& notifications = game.notifications;
  std::vector<std::string> calls;
};

}  // namespace kinwell::test
