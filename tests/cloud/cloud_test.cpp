// Cloud save: the data string, the keep-or-take rule of loads and conflicts, and two devices
// of one player sharing a cloud directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "achievements/device_session.h"
#include "achievements/GPGSIds.h"
#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "cloud/CloudSaveManager.h"
#include "core/AppManager.h"
#include "game/GameContext.h"
#include "game/Install.h"
#include "model/MemoryManager_Core.h"
#include "test_runtime.h"
#include "ui/UI_Manager.h"

namespace {

using kinwell::test::AnyLineHas;

void StoreDevice(int level, int exp) {
  MemoryManager_Core::SetCurrentLevel(level);
  MemoryManager_Core::SetCurrentGlobalExperience(exp);
  MemoryManager_Core::SetHugTasksCompleted(40);
  MemoryManager_Core::SetPersonGender(1);
}

TEST(CloudVariablesTest, DataStringRoundTripsTheEightStoredValues) {
  kinwell::test::TestRuntime rt;
  CloudVariables::UpdateCloudVariables();
  EXPECT_EQ(CloudVariables::ToDataString(), "1|0|0|0|0|24|1|1");  // store defaults
  MemoryManager_Core::SetCurrentLevel(3);
  MemoryManager_Core::SetCurrentGlobalExperience(120);
  MemoryManager_Core::SetHugTasksCompleted(14);
  MemoryManager_Core::SetWeeksAmountCompleted(2);
  MemoryManager_Core::SetHugTasksFailed(1);
  MemoryManager_Core::SetSavedPersonIconId(24);
  MemoryManager_Core::SetCurrentDifficulty(ChosenDifficulty::TwoStars);
  MemoryManager_Core::SetPersonGender(2);
  CloudVariables::UpdateCloudVariables();
  EXPECT_EQ(CloudVariables::ToDataString(), "3|120|14|2|1|24|2|2");
}

// One rule decides both a load (device first, cloud second) and a conflict (original first,
// unmerged second): the first version is kept when it is ahead or level with it.
TEST(CloudVariablesTest, MergeCasesAndConflictRuleAsOneTable) {
  struct Row {
    int deviceLevel, deviceExp;
    std::string other;  // the cloud version / the unmerged version
    const char* caseLine;
    bool firstKept;
  };
  const Row rows[] = {
      {1, 0, "5|40|30|4|2|7|3|2", "<$> Case 1", false},
      {2, 250, "2|300|1|0|0|24|1|1", "<$> Case 2", false},
      {2, 300, "2|300|1|0|0|24|1|1", "<$> Case 3", true},
      {2, 301, "2|300|99|9|0|24|1|1", "<$> Case 3", true},
      {4, 0, "3|900|100|10|0|24|1|1", "<$> Case 4", true},  // more tasks do not count
      {-2, 5, "-3|7|0|0|0|24|1|1", "<$> Case 4", true},     // signs are read
      // Unreadable data is ignored whole; a conflict keeps the readable side.
      {1, 0, "5|40|30|4|2|7|3", nullptr, true},
      {1, 0, "5|40|30|4|2|7|3|x", nullptr, true},
      {1, 0, "5|4.0|30|4|2|7|3|2", nullptr, true},
      {1, 0, "", nullptr, true},
  };
  game::Install(nullptr);  // the rules above merge what the slot loads
  for (const auto& r : rows) {
    SCOPED_TRACE(r.other);
    kinwell::test::TestRuntime rt;
    StoreDevice(r.deviceLevel, r.deviceExp);
    CloudVariables::UpdateCloudVariables();
    const std::string device = CloudVariables::ToDataString();
    rt.Logs();
    CloudVariables::SetValuesFromString(r.other);
    const auto logs = rt.Logs();
    if (r.caseLine) {
      EXPECT_TRUE(AnyLineHas(logs, r.caseLine));
    } else {
      EXPECT_TRUE(AnyLineHas(logs, "[warn] <$> Cloud data [")) << logs.size();
      EXPECT_FALSE(AnyLineHas(logs, "<$> Case"));
    }
    CloudVariables::UpdateCloudVariables();
    EXPECT_EQ(CloudVariables::ToDataString(), r.firstKept ? device : r.other);
    EXPECT_EQ(CloudVariables::IsOriginalDataOrUnmerged(device, r.other), r.firstKept);
    if (!r.caseLine) {
      EXPECT_FALSE(CloudVariables::IsOriginalDataOrUnmerged(r.other, device));
    }
  }
}

TEST(CloudVariablesTest, NoDataMarkerChangesNothing) {
  kinwell::test::TestRuntime rt;
  StoreDevice(3, 10);
  rt.Logs();
  CloudVariables::SetValuesFromString("-1");
  EXPECT_EQ(
      rt.Logs(),
      std::vector<std::string>{
          "[info] <$> CloudVariables.SetValuesFromString() input is -1, so not overwriting data"});
  EXPECT_EQ(MemoryManager_Core::GetCurrentLevel(), 3);
}

class TwoDevicesTest : public ::testing::Test {
 protected:
  std::unique_ptr<kinwell::app::Session> Device(const std::string& name) {
    return kinwell::test::OpenDevice(dir_.Sub(name), dir_.Sub("cloud"));
  }
  static void SignIn(kinwell::app::Session& d) {
    d.Launch();
    d.Advance(0.2);
  }
  static void Save(kinwell::app::Session& d) {
    d.Act([] { CloudSaveManager::Instance->SaveDataToCloud(); });
    d.Advance(0.2);
  }
  static void SetProgress(kinwell::app::Session& d, int level, int exp, int tasks) {
    d.Prefs().SetInt("CurrentLevel", level);
    d.Prefs().SetInt("CurrentGlobalExperience", exp);
    d.Prefs().SetInt("HugTasksCompleted", tasks);
  }
  // A first device of the player at that progress signs in and saves; its slot is returned.
  std::string SavedFromPhone(int level, int exp, int tasks, int gender) {
    auto phone = Device("phone");
    SetProgress(*phone, level, exp, tasks);
    phone->Prefs().SetInt("ChosenGender", gender);
    SignIn(*phone);
    Save(*phone);
    return Slot(*phone);
  }
  std::string Slot(kinwell::app::Session& d) {
    return kinwell::test::PlayGames(d).SlotLines().at(0);
  }
  kinwell::test::TempDir dir_;
};

TEST_F(TwoDevicesTest, BehindDeviceTakesTheCloudAndADeviceAheadKeepsItsOwn) {
  EXPECT_EQ(SavedFromPhone(5, 40, 30, 2),
            "SavedPlayerProgress version=1 data=\"5|40|30|0|0|24|1|2\"");
  {
    auto second = Device("tablet");  // fresh: level 1
    SignIn(*second);
    EXPECT_TRUE(AnyLineHas(second->Logger().Drain(), "<$> Case 1"));
    EXPECT_EQ(second->Prefs().GetInt("CurrentLevel", 0), 5);
    EXPECT_EQ(second->Prefs().GetInt("HugTasksCompleted", 0), 30);
    EXPECT_EQ(second->Prefs().GetInt("ChosenGender", 0), 2);
    EXPECT_EQ(GameContext::LiveLevel()->currentLevel, 5);  // rebuilt
  }
  {
    auto third = Device("old-phone");
    SetProgress(*third, 7, 0, 2);
    SignIn(*third);
    EXPECT_TRUE(AnyLineHas(third->Logger().Drain(), "<$> Case 4"));
    EXPECT_EQ(third->Prefs().GetInt("CurrentLevel", 0), 7);
    EXPECT_EQ(third->Prefs().GetInt("HugTasksCompleted", 0), 2);
  }
}

TEST_F(TwoDevicesTest, CommitFromAnotherDeviceIsAConflictSettledByLevel) {
  auto phone = Device("phone");
  SetProgress(*phone, 3, 10, 1);
  SignIn(*phone);
  Save(*phone);  // slot version 1, the phone's copy
  phone->Quit();
  {
    auto tablet = Device("tablet");
    SetProgress(*tablet, 6, 0, 9);
    SignIn(*tablet);  // Case 4: keeps its own
    Save(*tablet);    // slot version 2
  }
  phone->Logger().Drain();
  SignIn(*phone);
  const auto logs = phone->Logger().Drain();
  EXPECT_TRUE(AnyLineHas(logs, "<$> ResolveConflict() is called"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> ResolveConflict() chose Original data"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> Case 1"));
  EXPECT_EQ(phone->Prefs().GetInt("CurrentLevel", 0), 6);

  // The other way round: the phone's copy is ahead, so it wins and becomes the slot.
  SetProgress(*phone, 9, 0, 20);
  Save(*phone);  // version 3 by the phone
  phone->Quit();
  {
    auto tablet = Device("tablet");
    SetProgress(*tablet, 2, 0, 0);
    tablet->Launch();
    tablet->Advance(0.2);
    // Opens (tablet's copy was v2: conflict, original v3 wins); v3 is ahead, so it is loaded.
    Save(*tablet);
    EXPECT_EQ(tablet->Prefs().GetInt("CurrentLevel", 0), 9);
  }
  SignIn(*phone);
  EXPECT_EQ(phone->Prefs().GetInt("CurrentLevel", 0), 9);
}

TEST_F(TwoDevicesTest, ConflictWithUnreadableSideKeepsTheOther) {
  auto phone = Device("phone");
  SetProgress(*phone, 3, 10, 1);
  SignIn(*phone);
  Save(*phone);
  phone->Quit();
  {
    auto tablet = Device("tablet");
    SignIn(*tablet);
    // A foreign writer leaves an unreadable string in the slot.
    auto& pg = kinwell::test::PlayGames(*tablet);
    tablet->Act([&] {
      pg.OpenWithManualConflictResolution(
          "SavedPlayerProgress", kinwell::services::playgames::DataSource::ReadNetworkOnly, true,
          nullptr, [&](auto, const auto& game) {
            const std::string bad = "9|oops";
            pg.CommitUpdate(game, {}, kinwell::services::playgames::Bytes(bad.begin(), bad.end()),
                            nullptr);
          });
    });
    tablet->Advance(0.2);
  }
  SignIn(*phone);
  const auto logs = phone->Logger().Drain();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] <$> Original data [9|oops]"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> ResolveConflict() chose Unmerged data"));
  EXPECT_EQ(phone->Prefs().GetInt("CurrentLevel", 0), 3);
  EXPECT_EQ(Slot(*phone), "SavedPlayerProgress version=3 data=\"3|10|1|0|0|24|1|1\"");
}

// A save never replaces a version ahead of the device: a reinstall whose first read failed,
// and a second device behind the first, load the slot instead of overwriting it.
TEST_F(TwoDevicesTest, SaveLoadsAVersionAheadOfTheDeviceInsteadOfOverwritingIt) {
  SavedFromPhone(5, 40, 30, 1);
  auto reinstalled = Device("reinstalled");  // level 1
  kinwell::test::PlayGames(*reinstalled).readStatus =
      kinwell::services::playgames::SavedGameRequestStatus::TimeoutError;
  SignIn(*reinstalled);  // the first load cannot read the slot
  EXPECT_EQ(reinstalled->Prefs().GetInt("CurrentLevel", 1), 1);
  kinwell::test::PlayGames(*reinstalled).readStatus =
      kinwell::services::playgames::SavedGameRequestStatus::Success;
  SetProgress(*reinstalled, 1, 7, 1);  // one task completed on the new install
  reinstalled->Logger().Drain();
  Save(*reinstalled);
  EXPECT_TRUE(AnyLineHas(reinstalled->Logger().Drain(), "<$> Case 1"));
  EXPECT_EQ(Slot(*reinstalled), "SavedPlayerProgress version=1 data=\"5|40|30|0|0|24|1|1\"");
  EXPECT_EQ(reinstalled->Prefs().GetInt("CurrentLevel", 0), 5);
  EXPECT_EQ(GameContext::LiveLevel()->currentLevel, 5);

  // Once ahead again, the device's save replaces the slot.
  SetProgress(*reinstalled, 6, 0, 31);
  Save(*reinstalled);
  EXPECT_EQ(Slot(*reinstalled), "SavedPlayerProgress version=2 data=\"6|0|31|0|0|24|1|1\"");

  // A failed read of the slot saves nothing over it.
  kinwell::test::PlayGames(*reinstalled).readStatus =
      kinwell::services::playgames::SavedGameRequestStatus::InternalError;
  SetProgress(*reinstalled, 7, 0, 32);
  Save(*reinstalled);
  EXPECT_EQ(Slot(*reinstalled), "SavedPlayerProgress version=2 data=\"6|0|31|0|0|24|1|1\"");
}

// A restore unlocks what its counters reach at once and reports it; the intro, still running
// on the new device, keeps the restored gender.
TEST_F(TwoDevicesTest, RestoreUnlocksAchievementsAndTheIntroKeepsItsGender) {
  SavedFromPhone(5, 40, 30, 2);
  auto tablet = Device("tablet");  // a first launch: the intro runs
  SignIn(*tablet);
  tablet->Advance(0.5);
  EXPECT_EQ(tablet->Prefs().GetInt("ChosenGender", 0), 2);
  EXPECT_EQ(MemoryManager_Addon_2_Achievements::GetCompletedTasksAchievement(1), 1);
  EXPECT_EQ(MemoryManager_Addon_2_Achievements::GetLevelsReachedAchievement(2), 1);
  const std::string tasksStage1 = GPGSIds::achievement_tasks_never_wait_stage_1;
  EXPECT_THAT(kinwell::test::PlayGames(*tablet).AchievementLines(),
              ::testing::Contains(tasksStage1 + " 100 1/1"));
  tablet->Act([] {
    AppManager::instance->UI->OnClick_ToIntro_2();
    AppManager::instance->UI->OnClick_ToIntro_3();
  });
  EXPECT_EQ(tablet->Prefs().GetInt("ChosenGender", 0), 2);
}

TEST_F(TwoDevicesTest, SaveAskedForWhileALoadIsOpeningStillSaves) {
  auto phone = Device("phone");
  SignIn(*phone);
  SetProgress(*phone, 4, 1, 1);
  phone->Logger().Drain();
  phone->Act([] {
    CloudSaveManager::Instance->LoadDataFromCloud();
    CloudSaveManager::Instance->SaveDataToCloud();
  });
  phone->Advance(0.2);
  const auto logs = phone->Logger().Drain();
  EXPECT_TRUE(AnyLineHas(logs, "<$> CloudVariables.SetValuesFromString() input is -1"));
  EXPECT_TRUE(AnyLineHas(logs, "<$> String to save to cloud is [4|1|1|0|0|24|1|1]"));
  EXPECT_EQ(Slot(*phone), "SavedPlayerProgress version=1 data=\"4|1|1|0|0|24|1|1\"");
}

TEST_F(TwoDevicesTest, SignedOutAndFailedTransfersLeaveEverythingAsItIs) {
  auto phone = Device("phone");
  kinwell::test::PlayGames(*phone).signinOk = false;
  SignIn(*phone);
  phone->Logger().Drain();
  Save(*phone);
  EXPECT_TRUE(AnyLineHas(phone->Logger().Drain(),
                         "[info] <$> Local user is not authenticated, so failed to save data"));
  phone->Quit();

  kinwell::test::PlayGames(*phone).signinOk = true;
  phone->Prefs().SetInt("IsAuth", 1);
  kinwell::test::PlayGames(*phone).openStatus =
      kinwell::services::playgames::SavedGameRequestStatus::TimeoutError;
  SignIn(*phone);
  EXPECT_TRUE(AnyLineHas(phone->Logger().Drain(),
                         "<$> OnSavedGameOpened() SavedGameRequestStatus: TimeoutError, status is "
                         "not success, so, OnSaveGame opened failed"));
  kinwell::test::PlayGames(*phone).openStatus =
      kinwell::services::playgames::SavedGameRequestStatus::Success;
  kinwell::test::PlayGames(*phone).commitStatus =
      kinwell::services::playgames::SavedGameRequestStatus::InternalError;
  Save(*phone);
  EXPECT_TRUE(AnyLineHas(phone->Logger().Drain(),
                         "<$> OnSavedGameDataWritten() SavedGameRequestStatus: InternalError"));
  EXPECT_EQ(Slot(*phone), "SavedPlayerProgress empty");
}

}  // namespace
