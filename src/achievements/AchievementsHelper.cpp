/*
 * Keeps the game services' achievement list and the locally stored achievements in step, and
 * carries out what follows a sign-in attempt. SaveAchievements takes a loaded list, marks locally
 * what the service has as completed, then reports back whatever is further along locally. The
 * look-ups and ReportProgress work on that loaded list, so they find nothing until a non-empty one
 * has been saved. The Helper functions update the stored sign-in answer and the services button,
 * and on success start the achievement and cloud loads.
 */
#include "achievements/AchievementsHelper.h"

#include <fmt/format.h>

#include "analytics/mediator/KinwellAnalyticsMediator.h"
#include "achievements/AchievementsCatalogue.h"
#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "cloud/CloudSaveManager.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"

using kinwell::engine::Log;
using kinwell::services::playgames::PlayGamesService;

// Has no value until the first SaveAchievements, which is distinct from a loaded but empty list.
// NoLoadedList treats both alike.
std::optional<std::vector<LoadedAchievement>> AchievementsHelper::achievements;

// Null, with a warning logged, when the service is not registered; callers must test the result.
PlayGamesService* PlayGamesPlatform() {
  auto* pg = kinwell::services::FindService<PlayGamesService>();
  if (!pg) Log().Warning("Play Games platform is not available");
  return pg;
}

namespace {

void SetServicesButton(ServicesButtonState state) {
  MemoryManager_Core::Signals().ServicesButton(state);
}

// Without the service the handler still gets an empty list, so whoever waits for an answer
// receives one.
void LoadAchievements(const LoadedAchievementsHandler& handler) {
  if (auto* pg = PlayGamesPlatform()) {
    pg->LoadAchievements(handler);
  } else if (handler) {
    handler({});
  }
}

void StartCloudLoad() {
  Log().Info("<-1$> Google services authenticated, try to load data");
  if (CloudSaveManager::Instance) CloudSaveManager::Instance->LoadDataFromCloud();
}

bool NoLoadedList() {
  if (AchievementsHelper::achievements && !AchievementsHelper::achievements->empty()) return false;
  Log().Info("achievements list equals null or achievements.count == 0, returning null");
  return true;
}

}  // namespace

void AchievementsHelper::SaveAchievements(const std::vector<LoadedAchievement>& received) {
  Log().Info("AchievementsHelper.SaveAchievements();");
  // Stored before anything else, because BringServiceUpToDate and ReportProgress read this copy
  // and not the argument.
  achievements = received;
  bool changed = false;
  for (const auto& record : received) {
    // Completion is only ever added: a record the service has as incomplete does not clear a local
    // flag.
    if (!record.completed) continue;
    // The type is asked first: a stored flag of -1 is not the unknown-id answer.
    if (MemoryManager_Addon_2_Achievements::GetAchievementSpecTypeById(record.id) ==
        AchievementSpecified::None) {
      Log().Info("Error in updating achievement, returned value equals -1");
    } else if (MemoryManager_Addon_2_Achievements::GetAchievementValueByID(record.id) != 1) {
      MemoryManager_Addon_2_Achievements::UpdateAchievementByID(record.id, 1);
      changed = true;
    }
  }
  // One signal for the whole list, and none when the service brought nothing new.
  if (changed) MemoryManager_Core::Signals().AchievementItemsChanged();
  // What was earned while signed out or before this load never reached the service.
  BringServiceUpToDate();
}

// Reports the catalogue entries whose local progress is ahead of the loaded record. With 3 of 5
// steps done locally, percent is 60: a record at 40 is raised to 60, one at 60 or more is left
// alone.
void AchievementsHelper::BringServiceUpToDate() {
  if (!achievements) return;
  using Ach = MemoryManager_Addon_2_Achievements;
  for (const auto& entry : AchievementsCatalogue::Current()) {
    const LoadedAchievement* record = nullptr;
    for (const auto& a : *achievements)
      if (a.id == entry.uniKey) record = &a;
    // An id absent from the loaded list cannot be reported, since ReportProgress looks it up there
    // too.
    if (!record || record->completed) continue;
    int steps = 0, total = 0;
    double percent = 0;
    // An incremental achievement is judged by its steps alone; the unlocked flag is asked only for
    // the others. A total of 0 gives 0 percent instead of a division by zero.
    if (Ach::IncrementalSteps(entry.specified, steps, total))
      percent = total > 0 ? 100.0 * steps / total : 0;
    else if (Ach::IsUnlocked(entry.specified)) percent = 100;
    // The small margin keeps rounding in the division from passing for progress.
    if (percent <= record->percentCompleted + 1e-9) continue;
    Log().Info(fmt::format("Bringing achievement {0} up to {1} percent on the game services",
                           entry.uniKey, percent));
    // This also raises the loaded record, so a second run with the same local progress sends
    // nothing.
    ReportProgress(entry.uniKey, percent);
  }
}

// The pointer leads into the static list: changes through it persist, and it is invalid once
// SaveAchievements replaces the list.
LoadedAchievement* AchievementsHelper::GetAchievementById(const std::string& searchedID) {
  if (NoLoadedList()) return nullptr;
  for (auto& a : *achievements)
    if (a.id == searchedID) return &a;
  Log().Info("Didn't find an achievement with id: " + searchedID);
  return nullptr;
}

LoadedAchievement* AchievementsHelper::GetAchievementBySpecType(AchievementSpecified specType) {
  if (NoLoadedList()) return nullptr;
  // The loaded list knows only service ids, so the type is translated first; a type without an id
  // ends the search here.
  const std::string id = MemoryManager_Addon_2_Achievements::GetAchievementIdBySpecType(specType);
  if (id.empty()) {
    Log().Info("Couldn't get achievement id of " + ToString(specType));
    Log().Info("Didn't find an achievement with type: " + ToString(specType));
    return nullptr;
  }
  for (auto& a : *achievements)
    if (a.id == id) return &a;
  Log().Info("Didn't find an achievement with type: " + ToString(specType));
  return nullptr;
}

void AchievementsHelper::ReportProgress(const std::string& achievementId, double progress) {
  Log().Info("AchievementsHelper.ReportProgress()");
  LoadedAchievement* record = GetAchievementById(achievementId);
  if (!record) {
    Log().Info("Achievement equals null, not going to report progress");
    return;
  }
  // The record is the loaded list's own: it keeps the new percentage for later look-ups.
  record->percentCompleted = progress;
  // Captured by value, so the answer may arrive after this call has returned.
  record->ReportProgress([achievementId, progress](bool success) {
    const char* format =
        success ? "Successfully reported progress to achievement with id:{0}, progress: {1}"
                : "Failed to report progress to achievement with id:{0}, progress: {1}";
    // The format is picked at run time, so it cannot be checked at compile time; fmt::runtime says
    // so. Both texts must keep the same two arguments.
    Log().Info(fmt::format(fmt::runtime(format), achievementId, progress));
  });
}

// Hands the step value to the service and, unlike ReportProgress, neither needs nor changes the
// loaded list. Without the platform, the same answer runs with false, so the log shows a failure.
void AchievementsHelper::ReportProgressIncremental(const std::string& achievementId, int progress) {
  Log().Info("AchievementsHelper.ReportProgressIncremental()");
  auto answer = [achievementId, progress](bool success) {
    const char* format =
        success ? "Successfully reported incremental achievement [{0}] with progress [{1}]"
                : "Couldn't report incremental achievement progress [{0}] [{1}]";
    Log().Info(fmt::format(fmt::runtime(format), achievementId, progress));
  };
  if (auto* pg = PlayGamesPlatform()) pg->IncrementAchievement(achievementId, progress, answer);
  else answer(false);
}

// The stored answer is 1 for signed in, 0 for a failed first attempt and -1 when absent. Only 0
// gives false, so a fresh install still asks.
bool Helper::IsRequiredAuth() { return kinwell::engine::Prefs().GetInt(strIsAuth, -1) != 0; }

void Helper::CompleteProcessAuthentication(bool success, const LoadedAchievementsHandler& handler) {
  // Only the first outcome is recorded here: after a failure has stored 0, a later success through
  // this path leaves it at 0.
  if (kinwell::engine::Prefs().GetInt(strIsAuth, -1) == -1) FirstSingUp(success);
  if (success) {
    Log().Info("Authenticated, checking achievements");
    CheckLogInAchievement();
    LoadAchievements(handler);
    SetServicesButton(ServicesButtonState::Disconnect);
    StartCloudLoad();
  } else {
    SetServicesButton(ServicesButtonState::Connect);
    Log().Info("Failed to authenticate");
  }
}

// Unlike the path above, a success here always stores 1, replacing an earlier 0, so IsRequiredAuth
// is true again. A failure leaves the stored answer as it was.
void Helper::CompleteManualProcessAuthentication(bool success,
                                                 const LoadedAchievementsHandler& handler) {
  if (success) {
    Log().Info("Authenticated, checking achievements");
    LoadAchievements(handler);
    CheckLogInAchievement();
    SetServicesButton(ServicesButtonState::Disconnect);
    StartCloudLoad();
    FirstSingUp(true);
  } else {
    SetServicesButton(ServicesButtonState::Connect);
    Log().Info("Failed to authenticate");
  }
}

// Failure is tested first, so it gives "none" on any platform, as does a success on a platform
// other than these two.
std::string Helper::SignInMethod(bool success) {
  if (!success) return "none";
  const std::string platform = AchievementsCatalogue::Platform();
  if (platform == "iPhone") return "GameCenter";
  if (platform == "Android") return "GooglePlay";
  return "none";
}

// The answer is stored even when there is no analytics mediator; a failed attempt is sent to
// analytics too, as "none".
void Helper::FirstSingUp(bool success) {
  kinwell::engine::Prefs().SetInt(strIsAuth, success ? 1 : 0);
  if (auto* mediator = KinwellAnalyticsMediator::Instance) mediator->SingUp(SignInMethod(success));
}

void Helper::CheckLogInAchievement() {
  MemoryManager_Addon_2_Achievements::Sub_Spec_LogIntoAppAchievement();
}
