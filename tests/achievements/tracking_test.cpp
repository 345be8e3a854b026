// Local achievement tracking: staged checks, hug types, the seven-days streak, look-ups.
#include <gtest/gtest.h>

#include "achievements/AchievementsCatalogue.h"
#include "achievements/AchievementsManager.h"
#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "engine/layout.h"
#include "model/MemoryManager_Core.h"
#include "services/playgames/playgames.h"
#include "achievements/GPGSIds.h"
#include "test_runtime.h"
#include "test_signals.h"

namespace {

using Ach = MemoryManager_Addon_2_Achievements;
using kinwell::engine::DateTime;

// Records what the tracking hands to the game services.
class RecordingPlatform : public IPlatformAchievement {
 public:
  // Holds one text per report in call order, "full ID" or "inc ID STEPS". The tests compare the
  // whole vector, so it must be cleared before the step under test.
  std::vector<std::string> calls;
  // The connection methods do nothing, so no sign-in ever answers here. Tests of the streak
  // therefore call the streak check themselves.
  void Connect() override {}
  void ConnectManually() override {}
  void SendProgressFull(const std::string& id) override { calls.push_back("full " + id); }
  void SendProgressIncremental(const std::string& id, int steps) override {
    calls.push_back("inc " + id + " " + std::to_string(steps));
  }
  // Leaves the caller's map as it was passed in, the same as a service that has no loaded list.
  void GetProgress(const std::string&, std::map<std::string, std::string>*) override {}
  void Disconnect() override {}
};

// Wires the tracking code to the shipped settings, recorded signals and a recording platform. A
// test changes stored counters or the clock, runs a check, then reads the flags, the floating
// texts and the platform calls.
class TrackingTest : public ::testing::Test {
 protected:
  TrackingTest() {
    layout_ = kinwell::engine::LoadLayout(std::string(KINWELL_SOURCE_DIR) + "/layout");
    // The runtime keeps only a pointer, so the settings it points to must stay alive for as long
    // as look-ups by type or id are made.
    rt_.runtime.settings = &layout_.settings;
    signals_.achievements = &achievements_;
    auto platform = std::make_unique<RecordingPlatform>();
    // The raw pointer is taken before the move, because the local pointer is empty once the
    // manager owns the platform.
    platform_ = platform.get();
    achievements_.Achievement = std::move(platform);
  }
  // The collected hug types are static and outlive the fixture. Without this clearing, a type
  // collected in one test would count as already collected in the next test of the same process.
  ~TrackingTest() override { Ach::collectedTypes.clear(); }
  // The floating texts shown since the last look.
  std::vector<std::string> Floating() {
    // Take() hands over every recorded signal, so signals of other kinds are dropped here too. The
    // prefix is cut off: "FloatingText Passed X" gives "Passed X".
    std::vector<std::string> texts;
    for (const auto& call : signals_.Take())
      if (call.starts_with(kFloating)) texts.push_back(call.substr(kFloating.size()));
    return texts;
  }
  // The trailing space belongs to the prefix; without it each returned text would start with a
  // space.
  static constexpr std::string_view kFloating = "FloatingText ";
  std::string Id(AchievementSpecified t) { return Ach::GetAchievementIdBySpecType(t); }

  // Members are destroyed in reverse order, so the runtime outlives the signals and the manager.
  kinwell::test::TestRuntime rt_;
  kinwell::engine::LayoutFiles layout_;
  kinwell::test::TestSignals signals_;
  AchievementsManager achievements_;
  // Not owned: valid only while achievements_ keeps the platform it was given in the constructor.
  RecordingPlatform* platform_ = nullptr;
};

// The cases share one fixture, so flags unlocked by an earlier case stay unlocked. Each case must
// therefore first bring the tracking to rest and then look only at what its own raise causes.
TEST_F(TrackingTest, StagedChecksUnlockEveryStagePassedInOneCheckLowestFirst) {
  // The length of texts doubles as the number of stages expected to unlock. flagWord followed by
  // the stage number is the key of that stage's stored flag.
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string flagWord;
    AchievementSpecified first;
    std::vector<std::string> texts;
  };
  // Some values sit exactly on a limit (7 weeks, 5 tasks, level 10) and show that reaching it is
  // enough. Others fall between limits: 800 endorphins pass 250 and 750 but leave stage 3 locked,
  // as 349 hugs do after 50 and 125.
  const std::vector<Case> cases = {
      {"weeks 0 -> 7",
       [] { MemoryManager_Core::SetWeeksAmountCompleted(7); },
       Ach::strPassedWeeksAchievement,
       AchievementSpecified::PassedWeeks_1,
       {"Passed Successful-Weeks achievement lvl 1: pass 1 weeks successfully",
        "Passed Successful-Weeks achievement lvl 2: pass 3 weeks successfully",
        "Passed Successful-Weeks achievement lvl 3: pass 7 weeks successfully"}},
      {"endorphins to 800",
       [] { kinwell::engine::Prefs().SetFloat("EndorphinsAmount", 800.0f); },
       Ach::strEndorphinsAchievement,
       AchievementSpecified::Endorphins_1,
       {"Passed endorphins achievement lvl 1: get 250 endorphins",
        "Passed endorphins achievement lvl 2: get 750 endorphins"}},
      {"tasks 4 -> 5",
       [] { MemoryManager_Core::SetHugTasksCompleted(5); },
       Ach::strCompletedTasksAchievement,
       AchievementSpecified::CompletedTasks_1,
       {"Passed Completed tasks achievement lvl 1: complete 5 tasks successfully"}},
      {"hugs to 349",
       [] { Ach::SetHugsTotal(349); },
       Ach::strHugsCommitedAchievement,
       AchievementSpecified::CommitedHugs_1,
       {"Passed hugs commited achievement lvl 1: commit 50 hugs",
        "Passed hugs commited achievement lvl 2: commit 125 hugs"}},
      {"level 1 -> 10",
       [] { MemoryManager_Core::SetCurrentLevel(10); },
       Ach::strLevelsReachedAchievement,
       AchievementSpecified::LevelsReached_1,
       {"Passed reached levels achievement lvl 1: reach level 2",
        "Passed reached levels achievement lvl 2: reach level 5",
        "Passed reached levels achievement lvl 3: reach level 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is compared in full, so entries left by the previous case would break the match.
    rt_.prefs.SetString(MemoryManager_Core::strUncheckedAchievements, "");
    // Puts the counter just under the first limit of 5, so that the check before the raise unlocks
    // nothing. The case is found by its name; renaming it in the table needs the same change here.
    if (std::string(c.name) == "tasks 4 -> 5") MemoryManager_Core::SetHugTasksCompleted(4);
    // Anything already due is unlocked now, and its signals and reports are thrown away before the
    // raise.
    Ach::CheckAchievements();
    signals_.Take();
    platform_->calls.clear();
    c.raise();
    Ach::CheckAchievements();
    EXPECT_EQ(Floating(), c.texts);
    std::string unchecked;
    for (size_t stage = 1; stage <= 3; ++stage) {
      // With two texts, as for endorphins, the flags expected for stages 1 to 3 are 1, 1 and 0.
      const bool unlocked = stage <= c.texts.size();
      EXPECT_EQ(rt_.prefs.GetInt(c.flagWord + std::to_string(stage), 0), unlocked ? 1 : 0);
      if (unlocked) {
        if (!unchecked.empty()) unchecked.push_back(',');
        // The stages of one group must have consecutive enum values. CompletedTasks_1 is 6, so the
        // tasks case expects 6 + 1 - 1, the list "6".
        unchecked.append(std::to_string(static_cast<int>(c.first) + static_cast<int>(stage) - 1));
      }
    }
    EXPECT_EQ(rt_.prefs.GetString(MemoryManager_Core::strUncheckedAchievements, ""), unchecked);
    EXPECT_TRUE(MemoryManager_Core::HasUncheckedAchievements());
    // Level stages are reported by increments elsewhere; every other unlock is sent in full.
    const bool levels = c.first == AchievementSpecified::LevelsReached_1;
    EXPECT_EQ(platform_->calls.size(), levels ? 0u : c.texts.size());
    // A second check finds nothing new.
    signals_.Take();
    Ach::CheckAchievements();
    EXPECT_TRUE(Floating().empty());
  }
}

// A new player starts at level 1, still under the first level stage at level 2, so even the level
// check must stay silent.
TEST_F(TrackingTest, FreshInstallUnlocksNothing) {
  Ach::CheckAchievements();
  EXPECT_TRUE(Floating().empty());
  EXPECT_FALSE(MemoryManager_Core::HasUncheckedAchievements());
}

TEST_F(TrackingTest, HugTypesAreCollectedOnceAndAllElevenUnlock) {
  Ach::CheckAchievements();
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Mom);
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Dad);
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Friend);
  // The types are stored as their enum numbers joined by "|": Mom is 1, Dad 2 and Friend 9.
  EXPECT_EQ(Ach::GetHugAllTypesAchievementRaw(), "1|2|9");
  // Empties the log so that the next call can be held to exactly one line.
  rt_.Logs();
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Dad);
  EXPECT_EQ(Ach::GetHugAllTypesAchievementRaw(), "1|2|9");
  const auto logs = rt_.Logs();
  ASSERT_EQ(logs.size(), 1u);  // no check ran
  EXPECT_EQ(logs[0], "[info] That type (Dad) is already contained within collectedTypes");

  // Numbers 1 to 10 include the three types already held, which are skipped, so ten of the eleven
  // are collected afterwards. If None counted as a type, the flag would already be 1 at the next
  // look.
  for (int r = 1; r <= 10; ++r) Ach::AddCollectedHugTypeForAchievement(static_cast<HugPerson>(r));
  Ach::AddCollectedHugTypeForAchievement(HugPerson::None);  // plays no part
  EXPECT_EQ(Ach::GetHugAllTypesAchievement(), 0);
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Daughter);
  EXPECT_EQ(Ach::GetHugAllTypesAchievement(), 1);
  EXPECT_EQ(Floating(), std::vector<std::string>{"Passed Get All Hug Types achievement"});
  // Of all the calls above, only the one that completed the set sends a report.
  EXPECT_EQ(platform_->calls,
            std::vector<std::string>{"full " + Id(AchievementSpecified::HugAllTypes)});
}

TEST_F(TrackingTest, UpdatesAndLookUpsByTypeAndId) {
  // For this type the passed 0 still ends in an unlocked flag, while the staged PassedWeeks_2
  // further on stores the 0 it is given.
  Ach::UpdateAchievementBySpecificType(AchievementSpecified::HugAllTypes, 0);
  EXPECT_EQ(Ach::GetHugAllTypesAchievement(), 1);
  // The unlock above may have raised the mark; lowering it first shows that storing a 0 does not
  // raise it again.
  MemoryManager_Core::SetHasUncheckedAchievements(false);
  Ach::UpdateAchievementBySpecificType(AchievementSpecified::PassedWeeks_2, 0);
  EXPECT_EQ(Ach::GetPassedWeeksAchievement(2), 0);
  EXPECT_FALSE(MemoryManager_Core::HasUncheckedAchievements());

  rt_.Logs();
  // An unknown type answers -1, which keeps it apart from locked (0) and unlocked (1).
  EXPECT_EQ(Ach::GetAchievementValueBySpecificType(AchievementSpecified::None), -1);
  EXPECT_EQ(rt_.Logs(), std::vector<std::string>{"[info] Unknown type: None"});
  // An unknown id fails one step earlier, while it is turned into a type, and so logs a different
  // line.
  EXPECT_EQ(Ach::GetAchievementValueByID("nope"), -1);
  EXPECT_EQ(rt_.Logs(),
            std::vector<std::string>{
                "[info] By following id [nope] was not defined AchievementSpecified type"});

  EXPECT_EQ(Id(AchievementSpecified::LogIntoApp7days), GPGSIds::achievement_purposeful);
  EXPECT_EQ(Ach::GetAchievementSpecTypeById(GPGSIds::achievement_tasks_never_wait_stage_2),
            AchievementSpecified::CompletedTasks_2);
  EXPECT_EQ(Id(AchievementSpecified::None), "");
  Ach::UpdateAchievementByID(GPGSIds::achievement_tasks_never_wait_stage_2, 1);
  EXPECT_EQ(Ach::GetCompletedTasksAchievement(2), 1);
  EXPECT_EQ(Ach::GetAchievementValueByID(GPGSIds::achievement_tasks_never_wait_stage_2), 1);
}

TEST_F(TrackingTest, NullAchievementsResetsFlagsCountersAndStreakStart) {
  // Seven weeks and 400 hugs unlock stages in both groups, so the reset has flags to clear as well
  // as counters.
  MemoryManager_Core::SetWeeksAmountCompleted(7);
  Ach::SetHugsTotal(400);
  Ach::CheckAchievements();
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Mom);
  Ach::SetLastDayEntryChecked(rt_.Now());
  Ach::SetFirstDay7DaysInRowChievement(rt_.Now());
  Ach::NullAchievements();
  for (int stage = 1; stage <= 3; ++stage) {
    EXPECT_EQ(Ach::GetPassedWeeksAchievement(stage), 0);
    EXPECT_EQ(Ach::GetHugsCommitedAchievement(stage), 0);
  }
  EXPECT_EQ(Ach::GetHugsTotal(), 0);
  EXPECT_EQ(Ach::GetHugAllTypesAchievementRaw(), "");
  // "none" is the stored word for no day counted yet; the next streak check then starts a new row.
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "none");
  EXPECT_NE(Ach::GetFirstDay7DaysInRowChievement(), "none");  // left for the next check
  // The collected list is gone as well: the same type can be collected again.
  Ach::AddCollectedHugTypeForAchievement(HugPerson::Mom);
  EXPECT_EQ(Ach::GetHugAllTypesAchievementRaw(), "1");
}

TEST_F(TrackingTest, SevenDaysInARowOnTheVirtualClock) {
  const std::string id = Id(AchievementSpecified::LogIntoApp7days);
  const DateTime monday(2025, 3, 3, 8, 30, 0);
  // Returns only the reports of this one sign-in, since earlier calls are cleared first. Older
  // signals are dropped too, so a later Floating() shows just the texts of the last sign-in.
  auto signInOn = [&](DateTime t) {
    rt_.SetNow(t);
    platform_->calls.clear();
    signals_.Take();
    Ach::Sub_Spec_LogIntoAppAchievement();
    return platform_->calls;
  };
  // Day 0: no loaded achievement yet, so no step.
  EXPECT_TRUE(signInOn(monday).empty());
  // Days are stored at midnight, without the 08:30 of the sign-in, so rows are counted in calendar
  // days.
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "03/03/2025 00:00:00");
  EXPECT_EQ(Ach::GetFirstDay7DaysInRowChievement(), "03/03/2025 00:00:00");
  // A second sign-in the same day changes nothing.
  EXPECT_TRUE(signInOn(monday.AddHours(12)).empty());
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "03/03/2025 00:00:00");
  // Days 1 to 5 report one step each, late at night or early in the morning alike.
  for (int day = 1; day <= 5; ++day) {
    SCOPED_TRACE(day);
    // Odd days sign in at 23:54 and even days at 00:06. Day 1 to day 2 is thus only 12 minutes yet
    // counts as a new day, and day 2 to day 3 is almost 48 hours yet is no gap.
    EXPECT_EQ(signInOn(monday.Date().AddDays(day).AddHours(day % 2 ? 23.9 : 0.1)),
              std::vector<std::string>{"inc " + id + " 1"});
  }
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 0);
  // Day 6, the seventh calendar day: unlocked, reported with 7 steps by the unlock report.
  EXPECT_EQ(signInOn(monday.AddDays(6)), std::vector<std::string>{"inc " + id + " 7"});
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 1);
  EXPECT_EQ(Floating(), std::vector<std::string>{"Passed 7 days in a row achievement!"});
  // Still March 8, the day before the unlock: the unlocking sign-in does not move the last counted
  // day.
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "03/08/2025 00:00:00");
  // Every later sign-in sends the full 7 steps again.
  EXPECT_EQ(signInOn(monday.AddDays(20)), std::vector<std::string>{"inc " + id + " 7"});
}

TEST_F(TrackingTest, StreakGapRestartsTheRowWithoutReport) {
  const DateTime monday(2025, 3, 3, 8, 0, 0);
  rt_.SetNow(monday);
  Ach::Sub_Spec_LogIntoAppAchievement();
  rt_.SetNow(monday.AddDays(1));
  Ach::Sub_Spec_LogIntoAppAchievement();
  // Drops Tuesday's step, so the empty list expected next speaks for Thursday alone.
  platform_->calls.clear();
  rt_.SetNow(monday.AddDays(3));  // Thursday: Wednesday was missed
  Ach::Sub_Spec_LogIntoAppAchievement();
  EXPECT_TRUE(platform_->calls.empty());
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "03/06/2025 00:00:00");
  // Both dates move to March 6, which makes Thursday day one of a new row; like the first day of
  // any row here, it sends no step.
  EXPECT_EQ(Ach::GetFirstDay7DaysInRowChievement(), "03/06/2025 00:00:00");
  // The new row needs seven more days: six more steps, then the unlock.
  for (int day = 1; day <= 5; ++day) {
    rt_.SetNow(monday.AddDays(3 + day));
    Ach::Sub_Spec_LogIntoAppAchievement();
  }
  // March 6 to 11 is only six days, so the flag must still be 0; March 12 brings the seventh.
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 0);
  rt_.SetNow(monday.AddDays(9));
  Ach::Sub_Spec_LogIntoAppAchievement();
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 1);
  // A clock set back a day changes nothing and writes no line of the row.
  Ach::SetEnterWeekInARowAchievement(0);
  rt_.Logs();
  rt_.SetNow(monday.AddDays(7));  // the last counted day was day 8
  Ach::Sub_Spec_LogIntoAppAchievement();
  // The last counted day is March 11 and the clock now says March 10. Only the opening line of the
  // check may appear, with no step, restart or unlock.
  EXPECT_EQ(rt_.Logs(), std::vector<std::string>{"[info] Checking log_in achievement"});
}

// An unreadable first day of the row is repaired to the day of the check, so the row grows
// from there and unlocks on its seventh day instead of staying at its second day forever.
TEST_F(TrackingTest, UnreadableRowStartIsRepairedToTheDayOfTheCheck) {
  const DateTime monday(2025, 3, 3, 8, 0, 0);
  rt_.SetNow(monday);
  Ach::Sub_Spec_LogIntoAppAchievement();
  // Only the start of the row is spoiled. The last counted day is still March 3, so the next
  // sign-in continues the row instead of starting one.
  Ach::SetFirstDay7DaysInRowChievement("garbage");
  rt_.SetNow(monday.AddDays(1));
  rt_.Logs();
  Ach::Sub_Spec_LogIntoAppAchievement();
  EXPECT_TRUE(kinwell::test::AnyLineHas(
      rt_.Logs(), "[warn] \"FirstDay7DaysInRowAchievement\" holds \"garbage\""));
  EXPECT_EQ(Ach::GetFirstDay7DaysInRowChievement(), "03/04/2025 00:00:00");
  for (int day = 2; day <= 6; ++day) {
    rt_.SetNow(monday.AddDays(day));
    Ach::Sub_Spec_LogIntoAppAchievement();
  }
  // The repaired row starts on March 4, so March 9 is its sixth day. The unlock comes on March 10,
  // one day later than the lost start would have given.
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 0);
  rt_.SetNow(monday.AddDays(7));
  Ach::Sub_Spec_LogIntoAppAchievement();
  EXPECT_EQ(Ach::GetEnterWeekInARowAchievement(), 1);
}

// Only 1 is unlocked: a flag the app did not write is locked for the checks (which unlock it
// when reached), the streak (which counts on) and the panel's look-up alike.
TEST_F(TrackingTest, FlagOtherThanZeroOrOneCountsAsLocked) {
  // Written straight to the store, because the value stands for one that did not come from the
  // app's own setters.
  rt_.prefs.SetInt("CompletedTasksAchievement1", -7);
  rt_.prefs.SetInt("EnterWeekInARowAchievement", -7);
  EXPECT_FALSE(Ach::IsUnlocked(AchievementSpecified::CompletedTasks_1));
  MemoryManager_Core::SetHugTasksCompleted(5);
  Ach::CheckAchievements();
  EXPECT_EQ(Ach::GetCompletedTasksAchievement(1), 1);
  // The report shows that the check treated the stage as newly reached rather than already
  // unlocked.
  EXPECT_EQ(platform_->calls,
            std::vector<std::string>{"full " + Id(AchievementSpecified::CompletedTasks_1)});
  platform_->calls.clear();
  rt_.SetNow(DateTime(2025, 3, 3, 8, 0, 0));
  Ach::Sub_Spec_LogIntoAppAchievement();  // starts a row rather than resending a full streak
  EXPECT_EQ(Ach::GetLastDayEntryChecked(), "03/03/2025 00:00:00");
  // A streak taken as unlocked would have sent "inc ID 7" here.
  EXPECT_TRUE(platform_->calls.empty());
}

TEST_F(TrackingTest, IncrementalReportWithoutCatalogueIdIsLogged) {
  nlohmann::json empty = nlohmann::json::object();
  // Replaces the shipped settings for the rest of this test, so no type can be matched to an id.
  rt_.runtime.settings = &empty;
  rt_.Logs();
  Ach::CustomAchievementIncrementalReport(AchievementSpecified::LevelsReached_2, 1);
  EXPECT_TRUE(platform_->calls.empty());
  EXPECT_EQ(rt_.Logs(),
            std::vector<std::string>{"[info] Couldn't get achievement id of LevelsReached_2"});
}

TEST(AchievementsCatalogueTest, ShippedCatalogueMatchesTheConsoleIds) {
  const auto layout = kinwell::engine::LoadLayout(std::string(KINWELL_SOURCE_DIR) + "/layout");
  const auto entries = AchievementsCatalogue::Parse(layout.settings);
  ASSERT_TRUE(entries) << entries.error();
  // Five staged groups of three (weeks, endorphins, tasks, hugs, levels) plus all hug types and
  // the seven-day streak: 5 * 3 + 2 = 17.
  ASSERT_EQ(entries->size(), 17u);
  const auto& console = kinwell::services::playgames::PlayGamesService::Configured();
  for (size_t i = 0; i < entries->size(); ++i) {
    const auto& e = (*entries)[i];
    // An entry's place in the list must equal its enum value, so a new achievement has to be added
    // at the same position in both.
    EXPECT_EQ(static_cast<size_t>(e.specified), i);  // catalogue order
    EXPECT_EQ(e.uniKey.size(), 18u);
    auto it = std::find_if(console.begin(), console.end(),
                           [&](const auto& c) { return c.id == e.uniKey; });
    // Stops the test before the iterator is read; end() must not be dereferenced.
    ASSERT_NE(it, console.end()) << e.uniKey;
    // The step totals equal the goals shown to the player: levels 2, 5 and 10, and 7 days. The
    // others have 0 because they are reported in full, not by steps.
    const int expectedSteps = e.specified == AchievementSpecified::LevelsReached_1   ? 2
                              : e.specified == AchievementSpecified::LevelsReached_2 ? 5
                              : e.specified == AchievementSpecified::LevelsReached_3 ? 10
                              : e.specified == AchievementSpecified::LogIntoApp7days ? 7
                                                                                     : 0;
    EXPECT_EQ(it->totalSteps, expectedSteps) << ToString(e.specified);
  }
}

TEST(AchievementsCatalogueTest, WrongShapesNameTheKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each error gives the path to the offending key, with the index of the entry counted from 0. In
  // the last case the first "x" is accepted, so the repeated id is blamed on achievements[1].
  const Case cases[] = {
      {R"({"achievements": 3})", "achievements: must be a list"},
      {R"({"achievements": [{"specified": "HugAllTypes", "achievementSprite": "a",
          "description": "d", "uniKey": 7}]})",
       "achievements[0].uniKey: must be a text"},
      {R"({"achievements": [{"specified": "Nope", "achievementSprite": "a",
          "description": "d", "uniKey": "x"}]})",
       "achievements[0].specified: unknown achievement 'Nope'"},
      {R"({"achievements": [{"specified": "HugAllTypes", "achievementSprite": "a", "description": "d", "uniKey": "x"},
          {"specified": "LogIntoApp7days", "achievementSprite": "a", "description": "d", "uniKey": "x"}]})",
       "achievements[1].uniKey: must be a non-empty id used by no other entry"},
  };
  for (const auto& c : cases) {
    // Parse hands the error back as a value, while Validate, tried afterwards, throws it.
    const auto parsed = AchievementsCatalogue::Parse(nlohmann::json::parse(c.json));
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
  }
  kinwell::engine::LayoutFiles layout;
  layout.dir = "/some/layout";
  layout.settings = nlohmann::json::parse(R"({"platform": 1})");
  try {
    AchievementsCatalogue::Validate(layout);
    FAIL() << "no error";
  } catch (const kinwell::engine::LayoutError& e) {
    // Validate puts the path of the settings file, built from the layout's directory, in front of
    // the key's error.
    EXPECT_STREQ(e.what(), "/some/layout/settings.json: platform: must be a text");
  }
}

}  // namespace
