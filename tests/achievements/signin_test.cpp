// Game-services sign-in, the sync of loaded achievements and the reports, against the
// playgames stand-in of a real session.
#include <fstream>

#include <gtest/gtest.h>

#include "achievements/AchievementsManager.h"
#include "achievements/GPGSIds.h"
#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "core/AppManager.h"
#include "device_session.h"
#include "game/GameContext.h"
#include "model/MemoryManager_Core.h"
#include "ui/UI_AchievementsManager.h"
#include "ui/UI_ProfilePage.h"

namespace {

using kinwell::test::AnyLineHas;
using Button = UI_ProfilePage::ServicesButtonState;

class SignInTest : public ::testing::Test {
 protected:
  void Open() { device_ = kinwell::test::OpenDevice(dir_.Sub("data"), dir_.Sub("cloud")); }
  void Launch() {
    if (!device_) Open();
    device_->Launch();
    device_->Advance(0.1);  // the service answers on the next frames
  }
  std::vector<std::string> Logs() { return device_->Logger().Drain(); }
  int Pref(const std::string& key, int def) { return device_->Prefs().GetInt(key, def); }
  Button ButtonState() { return AppManager::instance->UI_ProfilePage->currentBtnState; }
  std::string Line(const char* id) {
    for (const auto& l : kinwell::test::PlayGames(*device_).AchievementLines())
      if (l.rfind(id, 0) == 0) return l;
    return "";
  }
  // The service's line of one achievement is "ID PERCENT STEPS/TOTAL".
  void ExpectLine(const char* id, const std::string& state) {
    EXPECT_EQ(Line(id), std::string(id) + " " + state);
  }
  template <typename F>
  void Act(F&& fn) {
    device_->Act(fn);
    device_->Advance(0.1);
  }

  kinwell::test::TempDir dir_;
  std::unique_ptr<kinwell::app::Session> device_;
};

TEST_F(SignInTest, FreshInstallSignsInAutomaticallyAndStartsTheStreakAndCloudLoad) {
  Launch();
  const auto logs = Logs();
  EXPECT_EQ(Pref("IsAuth", -1), 1);
  EXPECT_EQ(ButtonState(), Button::Disconnect);
  EXPECT_TRUE(AnyLineHas(logs, "[info] Helper: Authentication is required"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> Called CloudSaveManager.LoadDataFromCloud()"));
  EXPECT_TRUE(AnyLineHas(logs, "<><><><> Got 17 achievements"));
  EXPECT_EQ(device_->Prefs().GetString("LastDayEntryChecked", ""), "03/03/2025 00:00:00");
  EXPECT_TRUE(kinwell::test::PlayGames(*device_).IsLocalUserAuthenticated());
}

TEST_F(SignInTest, FailedFirstSignInStoresZeroAndStopsLaterAttempts) {
  Open();
  kinwell::test::PlayGames(*device_).signinOk = false;
  Launch();
  EXPECT_EQ(Pref("IsAuth", -1), 0);
  EXPECT_EQ(ButtonState(), Button::Connect);
  EXPECT_TRUE(AnyLineHas(Logs(), "[info] Failed to authenticate"));
  device_->Quit();
  kinwell::test::PlayGames(*device_).signinOk = true;
  Launch();
  const auto logs = Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[info] Helper: Authentication is NOT required"));
  EXPECT_FALSE(AnyLineHas(logs, "Authenticated, checking achievements"));
  EXPECT_EQ(Pref("IsAuth", -1), 0);
}

TEST_F(SignInTest, FailedAutomaticSignInKeepsASignedInUserSignedIn) {
  Launch();
  device_->Quit();
  kinwell::test::PlayGames(*device_).signinOk = false;
  Launch();
  EXPECT_EQ(Pref("IsAuth", -1), 1);
  EXPECT_EQ(ButtonState(), Button::Connect);
}

TEST_F(SignInTest, SignOutThenManualSignIn) {
  Launch();
  auto& platform = *AppManager::instance->achievementsManager->Achievement;
  Act([&] { platform.Disconnect(); });
  EXPECT_EQ(Pref("IsAuth", -1), 0);
  EXPECT_EQ(ButtonState(), Button::Connect);
  EXPECT_FALSE(kinwell::test::PlayGames(*device_).IsLocalUserAuthenticated());
  Logs();
  Act([&] { platform.ConnectManually(); });
  EXPECT_EQ(Pref("IsAuth", -1), 1);
  EXPECT_EQ(ButtonState(), Button::Disconnect);
  const auto logs = Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] ConnectManually"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> Called CloudSaveManager.LoadDataFromCloud()"));
  // A failed manual sign-in keeps what is stored.
  kinwell::test::PlayGames(*device_).signinOk = false;
  Act([&] { platform.ConnectManually(); });
  EXPECT_EQ(Pref("IsAuth", -1), 1);
  EXPECT_EQ(ButtonState(), Button::Connect);
}

TEST_F(SignInTest, LoadedCompletedAchievementUnlocksLocallyAndIsReportedBack) {
  // The account already holds Tasks-never-wait II, e.g. from another device.
  std::filesystem::create_directories(dir_.Sub("cloud") + "/playgames");
  std::ofstream(dir_.Sub("cloud") + "/playgames/achievements.json")
      << R"({"CgkIq4vJ2tIXEAIQCA": {"steps": 0, "percent": 100, "completed": true}})";
  Launch();
  const auto logs = Logs();
  EXPECT_EQ(MemoryManager_Addon_2_Achievements::GetCompletedTasksAchievement(2), 1);
  EXPECT_EQ(device_->Prefs().GetString("UncheckedAchievements", ""), "7");
  EXPECT_EQ(Pref("strHasUncheckedAchievements", 0), 1);
  EXPECT_TRUE(AnyLineHas(logs, "AchievementsManager: SendProgressFull(CgkIq4vJ2tIXEAIQCA);"));
  EXPECT_TRUE(AnyLineHas(
      logs,
      "Successfully reported progress to achievement with id:CgkIq4vJ2tIXEAIQCA, progress: 100"));
  // Unlocked on both sides: the next sign-in changes nothing and reports nothing.
  device_->Quit();
  Launch();
  EXPECT_FALSE(AnyLineHas(Logs(), "SendProgressFull("));
}

// The report made before the list is loaded finds nothing to report to; the load then brings
// the service up to the unlock.
TEST_F(SignInTest, UnlockBeforeAnyLoadReachesTheServiceAfterTheLoad) {
  Open();
  device_->Prefs().SetInt("WeeksCompleted", 1);
  Launch();  // the start-up check runs before the sign-in answers
  EXPECT_EQ(MemoryManager_Addon_2_Achievements::GetPassedWeeksAchievement(1), 1);
  EXPECT_TRUE(AnyLineHas(Logs(), "Achievement equals null, not going to report progress"));
  EXPECT_EQ(Line(GPGSIds::achievement_unbelievable_commitment_stage_1),
            std::string(GPGSIds::achievement_unbelievable_commitment_stage_1) + " 100 1/1");
}

TEST_F(SignInTest, LevelsAreReportedByStepsAndTheirLocalUnlockSendsNothing) {
  Launch();
  Act([] { MemoryManager_Addon_2_Achievements::SetLevelsReachedAchievement(2, 1); });
  EXPECT_FALSE(AnyLineHas(Logs(), "SendProgress"));
  Act([] {
    for (auto t : {AchievementSpecified::LevelsReached_1, AchievementSpecified::LevelsReached_2,
                   AchievementSpecified::LevelsReached_3})
      MemoryManager_Addon_2_Achievements::CustomAchievementIncrementalReport(t, 1);
  });
  EXPECT_EQ(Line(GPGSIds::achievement_level_hunter_beginning),
            std::string(GPGSIds::achievement_level_hunter_beginning) + " 50 1/2");
  EXPECT_EQ(Line(GPGSIds::achievement_level_hunter_skillful),
            std::string(GPGSIds::achievement_level_hunter_skillful) + " 20 1/5");
  EXPECT_EQ(Line(GPGSIds::achievement_level_hunter_champion),
            std::string(GPGSIds::achievement_level_hunter_champion) + " 10 1/10");
  // A second step completes the two-step achievement at the service.
  Act([] {
    MemoryManager_Addon_2_Achievements::CustomAchievementIncrementalReport(
        AchievementSpecified::LevelsReached_1, 1);
  });
  EXPECT_EQ(Line(GPGSIds::achievement_level_hunter_beginning),
            std::string(GPGSIds::achievement_level_hunter_beginning) + " 100 2/2");
}

// The first load brings the service to the row's first day; a restarted row on that same day
// finds it there and does not count it again.
TEST_F(SignInTest, StreakStartAfterTheFirstLoadCountsItsFirstDayOnce) {
  Launch();
  auto& platform = *AppManager::instance->achievementsManager->Achievement;
  Act([] { MemoryManager_Addon_2_Achievements::SetLastDayEntryChecked("none"); });
  Logs();
  Act([&] { platform.ConnectManually(); });  // the list of the first load is still there
  EXPECT_TRUE(AnyLineHas(Logs(),
                         "7 days in a row achievement already has 14.285714285714286 "
                         "percent progress, not going to increment it"));
  EXPECT_EQ(Line(GPGSIds::achievement_purposeful),
            std::string(GPGSIds::achievement_purposeful) + " 14.2857 1/7");
}

TEST_F(SignInTest, SevenDailyLaunchesUnlockTheStreakAtTheService) {
  for (int day = 0; day < 7; ++day) {
    if (!device_) Open();
    device_->Virtual()->Set(kinwell::engine::DateTime(2025, 3, 3 + day, 20, 0, 0));
    Launch();
    device_->Quit();
  }
  device_.reset();
  Open();
  EXPECT_EQ(device_->Prefs().GetInt("EnterWeekInARowAchievement", 0), 1);
  // Steps on days 1 to 5 and 7 at the unlock; the service caps the count at its total.
  EXPECT_EQ(Line(GPGSIds::achievement_purposeful),
            std::string(GPGSIds::achievement_purposeful) + " 100 7/7");
}

// Level steps and a stage earned while signed out reach the service at the next sign-in, and a
// second sign-in counts nothing again.
TEST_F(SignInTest, ProgressMadeSignedOutReachesTheServiceOnceAfterSignIn) {
  Open();
  device_->Prefs().SetString("FirstLaunchDate", "02/20/2025 10:00:00");  // the intro is done
  device_->Prefs().SetInt("IsAuth", 1);
  kinwell::test::PlayGames(*device_).signinOk = false;
  Launch();
  // Two level-ups and five completed tasks while signed out.
  Act([] {
    MemoryManager_Core::SetHugTasksCompleted(5);
    GameContext::LiveLevel()->AddGlobalExperience(104 + 107);
    MemoryManager_Addon_2_Achievements::CheckAchievements();
  });
  ASSERT_EQ(Pref("CurrentLevel", 0), 3);
  ExpectLine(GPGSIds::achievement_level_hunter_skillful, "0 0/5");
  device_->Quit();
  kinwell::test::PlayGames(*device_).signinOk = true;
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    Launch();
    device_->Quit();
    ExpectLine(GPGSIds::achievement_level_hunter_beginning, "100 2/2");
    ExpectLine(GPGSIds::achievement_level_hunter_skillful, "60 3/5");
    ExpectLine(GPGSIds::achievement_tasks_never_wait_stage_1, "100 1/1");
  }
}

// The streak unlocked by the sign-in at start-up shows at once: the item unlocked and the
// counter, not a "new" mark on a locked-looking item.
TEST_F(SignInTest, StreakUnlockedAtStartUpRedrawsThePanel) {
  for (int day = 0; day < 7; ++day) {
    if (!device_) Open();
    device_->Virtual()->Set(kinwell::engine::DateTime(2025, 3, 3 + day, 20, 0, 0));
    Launch();
    if (day < 6) device_->Quit();
  }
  ASSERT_EQ(Pref("EnterWeekInARowAchievement", 0), 1);
  auto* panel = AppManager::instance->ui_AchievementsManager.get();
  auto* item = panel->GetAchievementItemByAchievementType(AchievementSpecified::LogIntoApp7days);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->achievementImage->image->color, "#ffffff");
  EXPECT_EQ(panel->achievementsCounterStartTxt->text->text, "1");
}

}  // namespace
