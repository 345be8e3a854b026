/*
 * Keeps the saved progress and the live week model in step. Building the model either opens the
 * very first week or asks the store whether a new one has begun. A cloud merge compares level and
 * experience, overwrites the store when the cloud is ahead, and then builds a new model from what
 * was stored. The difficulty lives in both the store and the model, so setting it or resetting
 * progress writes it in both places.
 */
#include "game/Progress.h"

#include <fmt/format.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "cloud/CloudSaveManager.h"
#include "engine/runtime.h"
#include "game/GameContext.h"
#include "history/HugHistory.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

using kinwell::engine::Log;

namespace game {

void InitLevelProgress(int32_t currentLevel, int32_t currentWeekIndex) {
  auto* context = GameContext::Current();
  if (!context) return;
  LevelProgress* model = context->NewLevel(currentLevel, currentWeekIndex);
  // Later launches leave here, with the store deciding whether a new week has started. The first
  // launch goes on to set the week's end date, and does so before the week is prepared.
  if (!MemoryManager_Core::IsFirstLaunchPromo()) {
    const bool newWeek = MemoryManager_Core::HasNewWeekStarted();
    model->InitNewWeekSetups(false, newWeek);
    return;
  }
  const auto endOfWeek = ClassCollection::CalculateEndOfThisWeek();
  MemoryManager_Core::SetWeekEndDate(endOfWeek);
  Log().Info(fmt::format("Current end of week: {0}", endOfWeek.ToLogString()));
  model->InitNewWeekSetups(true, true);
}

void SetLevelProgressFromCloud() {
  const int32_t deviceLevel = MemoryManager_Core::GetCurrentLevel();
  const int32_t deviceExp = MemoryManager_Core::GetCurrentGlobalExperience();
  Log().Info("<$> Setting level progress from cloud");
  Log().Info(fmt::format("<$> level saved on device [{0}], level saved on cloud [{1}]", deviceLevel,
                         CloudVariables::Level));
  // The level decides and experience only breaks a tie. Cloud level 5 with 10 experience replaces
  // device level 4 with 900; with level 5 on both sides, the device's 900 wins and nothing is
  // written.
  if (CloudVariables::Level > deviceLevel) {
    Log().Info("<$> Case 1");
    SetDataAndUpdateUI();
  } else if (CloudVariables::Level == deviceLevel && CloudVariables::CurrentExp > deviceExp) {
    Log().Info("<$> Case 2");
    SetDataAndUpdateUI();
  } else if (CloudVariables::Level == deviceLevel) {
    Log().Info("<$> Case 3");
  } else {
    Log().Info("<$> Case 4");
    Log().Info(
        "<$> Saved data on device is up to date or greater than saved on cloud, not "
        "updating anything");
  }
}

void SetDataAndUpdateUI() {
  // The store has to be filled before InitLevelProgress below, which reads the level back from it.
  // The counters are handed over without being compared; the caller has compared level and
  // experience only.
  MemoryManager_Core::SetCurrentLevel(CloudVariables::Level);
  MemoryManager_Core::SetCurrentGlobalExperience(CloudVariables::CurrentExp);
  MemoryManager_Core::SetHugTasksCompleted(CloudVariables::TasksCompleted);
  MemoryManager_Core::SetWeeksAmountCompleted(CloudVariables::WeeksCompleted);
  MemoryManager_Core::SetHugTasksFailed(CloudVariables::TasksFailed);
  MemoryManager_Core::SetSavedPersonIconId(CloudVariables::AvatarID);
  SetCurrentDifficulty(static_cast<::ChosenDifficulty>(CloudVariables::ChosenDifficulty));
  MemoryManager_Core::SetPersonGender(CloudVariables::Gender);
  Log().Info(fmt::format("<$> [currentLevel] was set to {0}", CloudVariables::Level));
  Log().Info(
      fmt::format("<$> [currentGlobalExperience] was set to {0}", CloudVariables::CurrentExp));
  // The week index, weekly stars and week goal are the device's own and stay.
  InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                    MemoryManager_Core::GetCurrentWeekIndex());
  // The profile, the list and the gender an intro still running shows are the restored ones.
  MemoryManager_Core::Signals().ProgressRestored();
  Log().Info("<$> Updated Profile page data and MainPage Scroll View");
  // The restored counters unlock what they reach now, not at the next start-up.
  MemoryManager_Addon_2_Achievements::CheckAchievements();
}

void NullProgress() {
  MemoryManager_Core::NullProgress();
  // A reset user lands on medium, the live model too.
  if (auto* level = GameContext::LiveLevel()) level->currentDifficulty = ChosenDifficulty::TwoStars;
  MemoryManager_Addon_1_Endorphins::NullEndorphinsRelatedMemory();
  MemoryManager_Addon_2_Achievements::NullAchievements();
  history::ClearLog();  // a first launch has no history
}

void SetCurrentDifficulty(ChosenDifficulty difficulty) {
  MemoryManager_Core::SetCurrentDifficulty(difficulty);
  // Without a live model only the store takes the value.
  if (auto* level = GameContext::LiveLevel()) level->currentDifficulty = difficulty;
}

const EndorphinsCurve& Curve() {
  // Callers get a reference, not a copy, so it should not be held once the installed context may
  // be replaced.
  if (const auto* context = GameContext::Current()) return context->curve;
  return EndorphinsCurve::Current();
}

}  // namespace game
