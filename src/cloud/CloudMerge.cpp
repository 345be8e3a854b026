// The four-case merge of loaded cloud values into local progress.
#include <fmt/format.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "cloud/CloudSaveManager.h"
#include "core/AppManager.h"
#include "engine/runtime.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "ui/UI_Manager.h"

using kinwell::engine::Log;

// Expects the cloud values in CloudVariables already. Level decides first and experience breaks a
// tie; the other six values have no say. With the device at level 5 and 100 experience, a cloud
// 6/0 is case 1, 5/150 is case 2, 5/100 or 5/80 is case 3 and 4/900 is case 4. Only the first two
// change local data.
void ClassCollection::SetLevelProgressFromCloud() {
  const int32_t deviceLevel = MemoryManager_Core::GetCurrentLevel();
  const int32_t deviceExp = MemoryManager_Core::GetCurrentGlobalExperience();
  Log().Info("<$> Setting level progress from cloud");
  Log().Info(fmt::format("<$> level saved on device [{0}], level saved on cloud [{1}]",
                         deviceLevel, CloudVariables::Level));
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
    Log().Info("<$> Saved data on device is up to date or greater than saved on cloud, not "
               "updating anything");
  }
}

// Takes all eight cloud values as one set, so a local avatar or gender is replaced too. The store
// is written first because the steps after it read from there: InitLevelProgress gets the level
// just saved.
void ClassCollection::SetDataAndUpdateUI() {
  MemoryManager_Core::SetCurrentLevel(CloudVariables::Level);
  MemoryManager_Core::SetCurrentGlobalExperience(CloudVariables::CurrentExp);
  MemoryManager_Core::SetHugTasksCompleted(CloudVariables::TasksCompleted);
  MemoryManager_Core::SetWeeksAmountCompleted(CloudVariables::WeeksCompleted);
  MemoryManager_Core::SetHugTasksFailed(CloudVariables::TasksFailed);
  MemoryManager_Core::SetSavedPersonIconId(CloudVariables::AvatarID);
  // The leading :: picks the global type, not the integer of the same name in CloudVariables.
  MemoryManager_Core::SetCurrentDifficulty(static_cast<::ChosenDifficulty>(CloudVariables::ChosenDifficulty));
  MemoryManager_Core::SetPersonGender(CloudVariables::Gender);
  Log().Info(fmt::format("<$> [currentLevel] was set to {0}", CloudVariables::Level));
  Log().Info(fmt::format("<$> [currentGlobalExperience] was set to {0}", CloudVariables::CurrentExp));
  // The week index, weekly stars and week goal are the device's own and stay.
  ClassCollection::InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                                     MemoryManager_Core::GetCurrentWeekIndex());
  // The manager or its parts may not exist when a cloud answer arrives. The values are stored by
  // then, so only the screen refresh is skipped.
  if (AppManager::instance && AppManager::instance->levelProgress)
    AppManager::instance->levelProgress->InitProfilePageData();
  if (AppManager::instance && AppManager::instance->UI) {
    AppManager::instance->UI->UpdateTasksList();
    // An intro still running keeps the restored gender rather than its page's default.
    AppManager::instance->UI->ShowStoredGender();
  }
  Log().Info("<$> Updated Profile page data and MainPage Scroll View");
  // The restored counters unlock what they reach now, not at the next start-up.
  MemoryManager_Addon_2_Achievements::CheckAchievements();
}
