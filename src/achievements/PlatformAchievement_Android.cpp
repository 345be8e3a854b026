/*
 * Signs the player in to the game services and passes progress on, for Android and iOS. Connect
 * signs in only if the stored rule allows it, while ConnectManually asks straight away. Both hand
 * the answer to Helper together with ProcessLoadedAchievements, which logs the loaded list and
 * gives it to AchievementsHelper. Progress reports go directly to AchievementsHelper, and iOS
 * reuses the Android callbacks.
 */
#include "achievements/PlatformAchievement_Android.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"

using kinwell::engine::Log;
using kinwell::services::playgames::PlayGamesService;

namespace {

// Without a service the answer is a failure given at once, so the caller's completion still runs.
// The callback is a plain function pointer, so it has to be a static function or a lambda that
// captures nothing.
void Authenticate(void (*answer)(bool)) {
  if (auto* pg = PlayGamesPlatform()) pg->Authenticate(answer);
  else answer(false);
}

// True when "IsAuth" allows an automatic sign-in, with its log line.
bool AuthRequired() {
  if (!Helper::IsRequiredAuth()) {
    Log().Info("Helper: Authentication is NOT required");
    return false;
  }
  Log().Info("Helper: Authentication is required");
  return true;
}

void NotImplemented(const char* what) { Log().Error(fmt::format("{} is not implemented", what)); }

}  // namespace

void PlatformAchievement_Android::Connect() {
  // The service is prepared before the sign-in rule is checked, so a later ConnectManually finds
  // it activated even when the automatic sign-in is skipped.
  if (auto* pg = PlayGamesPlatform()) {
    pg->Initialize(/*savedGamesEnabled=*/true);
    pg->SetDebugLogEnabled(true);
    pg->Activate();
  }
  if (!AuthRequired()) return;
  Authenticate(&ProcessAuthentication);
}

void PlatformAchievement_Android::ConnectManually() {
  Log().Warning("ConnectManually");
  Authenticate(&ManualProcessAuthentication);
}

void PlatformAchievement_Android::ProcessAuthentication(bool success) {
  Helper::CompleteProcessAuthentication(success, &ProcessLoadedAchievements);
}

void PlatformAchievement_Android::ManualProcessAuthentication(bool success) {
  Helper::CompleteManualProcessAuthentication(success, &ProcessLoadedAchievements);
}

void PlatformAchievement_Android::ProcessLoadedAchievements(
    const std::vector<LoadedAchievement>& loaded) {
  if (!loaded.empty()) {
    Log().Info(fmt::format("<><><><> Got {} achievements", loaded.size()));
    for (const auto& a : loaded)
      Log().Info(fmt::format("achievement with id: {0}, percents completed: {1}", a.id,
                             a.percentCompleted));
  } else {
    Log().Info("<><><><> Error: no achievements found");
  }
  // An empty list is handed on as well, after the log line.
  AchievementsHelper::SaveAchievements(loaded);
}

void PlatformAchievement_Android::SendProgressFull(const std::string& achievementName) {
  // ReportProgress takes a percentage, so 100 completes the achievement; the incremental report
  // below takes an amount of progress instead.
  AchievementsHelper::ReportProgress(achievementName, 100);
}

void PlatformAchievement_Android::SendProgressIncremental(const std::string& achievementName,
                                                          int progress) {
  AchievementsHelper::ReportProgressIncremental(achievementName, progress);
}

void PlatformAchievement_Android::GetProgress(const std::string&,
                                              std::map<std::string, std::string>*) {
  NotImplemented("GetProgress");
}

void PlatformAchievement_Android::Disconnect() {
  Log().Info("Trying to disconnect from Google Play services");
  // Written first and whether or not there is a service, so the sign-out is recorded even when
  // there is nothing to sign out of.
  kinwell::engine::Prefs().SetInt(Helper::strIsAuth, 0);
  if (auto* pg = PlayGamesPlatform()) pg->SignOut();
  MemoryManager_Core::Signals().ServicesButton(ServicesButtonState::Connect);
  // A sign-out is no sign-up attempt: "IsAuth" = 0 above is all it records.
}

// Needs no Initialize or Activate step, unlike Android, and goes straight to the sign-in rule.
void PlatformAchievement_iOS::Connect() {
  if (!AuthRequired()) return;
  Authenticate([](bool success) {
    Helper::CompleteProcessAuthentication(success,
                                          &PlatformAchievement_Android::ProcessLoadedAchievements);
  });
}

void PlatformAchievement_iOS::ConnectManually() {
  Log().Warning("ConnectManually");
  Authenticate(&PlatformAchievement_Android::ManualProcessAuthentication);
}

void PlatformAchievement_iOS::SendProgressFull(const std::string& achievementName) {
  AchievementsHelper::ReportProgress(achievementName, 100);
}

void PlatformAchievement_iOS::SendProgressIncremental(const std::string& achievementName,
                                                      int progress) {
  AchievementsHelper::ReportProgressIncremental(achievementName, progress);
}

void PlatformAchievement_iOS::GetProgress(const std::string&, std::map<std::string, std::string>*) {
  NotImplemented("GetProgress");
}

// Only logs: "IsAuth" and the services button keep their state here, unlike on Android.
void PlatformAchievement_iOS::Disconnect() {
  Log().Error("Disconnect functionality is not supported on iOS");
}

void PlatformAchievement_iOS::SendProgress(AchievementSpecified, double) {
  NotImplemented("SendProgress");
}
