/*
 * Checks the single values and short lists that MM keeps in the preferences store: read defaults,
 * composed keys, person order, week rollover, launch dates, unchecked achievements and the
 * progress reset. A test either writes through MM and looks at the raw key, or plants a raw value
 * and reads it back through MM. TestRuntime supplies the store, the clock and the log; the clock
 * stands at 12/18/2024 10:00:00 until SetNow moves it. Logs() hands over the lines gathered since
 * its previous call, so its position decides which step the expected lines belong to. Tests that
 * need an app above the model create a ScopedApp first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "game/Progress.h"
#include "model/MemoryManager_Core.h"
#include "test_runtime.h"
#include "test_signals.h"

using kinwell::engine::DateTime;
using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;
using ::testing::ElementsAre;

namespace {

// Stands for the app above the model while it lives.
struct ScopedApp {
  // With useLogs false the app exists but MM::Log stays silent, which is a different case from
  // having no app. Hold the object in a local: the end of its scope takes the app away again.
  explicit ScopedApp(bool useLogs = true) { app.useLogs = useLogs; }
  kinwell::test::TestSignals app;
};

// GoogleTest builds a new fixture for each test, so a test starts with its own TestRuntime.
class MemoryCore : public ::testing::Test {
 protected:
  // The fallback is a text no test stores, so a key that was never written can't be mistaken for
  // one holding an empty string. Int does the same with -999, which keeps "absent" apart from a
  // stored 0 or -1.
  std::string Text(const std::string& key) { return rt.prefs.GetString(key, "<absent>"); }
  int32_t Int(const std::string& key) { return rt.prefs.GetInt(key, -999); }

  TestRuntime rt;
};

// The expected values are the getters' own fallbacks, because the store holds nothing yet. Some
// differ from what a reset writes: difficulty reads as 1 here, while NullProgress stores 2.
TEST_F(MemoryCore, FreshInstallReadsTheDefaults) {
  EXPECT_TRUE(MM::IsFirstLaunchPromo());
  EXPECT_EQ(MM::GetCurrentLevel(), 1);
  EXPECT_EQ(MM::GetCurrentWeekIndex(), 0);
  EXPECT_EQ(MM::GetCurrentDifficulty(), ChosenDifficulty::OneStar);
  EXPECT_EQ(MM::GetCurrentDifficultyInt(), 1);
  EXPECT_EQ(MM::GetCoinsAmount(), 300);
  EXPECT_EQ(MM::GetSavedPersonIconId(), 24);
  EXPECT_EQ(MM::GetPersonGender(), 1);
  EXPECT_EQ(MM::GetCurrentGlobalExperience(), 0);
  EXPECT_EQ(MM::GetCurrentWeekStarsExperience(), 0);
  EXPECT_FLOAT_EQ(MM::GetExperienceMult(), 1.0f);
  EXPECT_EQ(MM::GetHugTasksCompleted(), 0);
  EXPECT_EQ(MM::GetHugTasksFailed(), 0);
  EXPECT_EQ(MM::GetWeeksAmountCompleted(), 0);
  EXPECT_EQ(MM::GetWeekEndDate(), "none");
  EXPECT_EQ(MM::GetLastUsedPeople(), "");
  EXPECT_FALSE(MM::HasUncheckedAchievements());
  EXPECT_FALSE(MM::IsChannelCreated("default_id228"));
  // Relationships are numbered 1 to 11 without gaps, so casting the counter reaches each of them.
  for (int r = 1; r <= 11; ++r) {
    EXPECT_EQ(MM::GetHugPersonAssignedAvatarId(static_cast<HugPerson>(r)), -1) << r;
    EXPECT_EQ(MM::GetHugPersonLastLabel(static_cast<HugPerson>(r)), "") << r;
  }
  EXPECT_EQ(MM::GetRecentHugs(HugPerson::Mom, "Anna"), 0);
  // Has to stay last: it shows that none of the getters above saved its default as a side effect.
  EXPECT_TRUE(rt.prefs.Sorted().empty()) << "reads must not write";
}

// These key texts are the storage format. Changing a separator or prefix would leave values
// already stored under the old key unread.
TEST_F(MemoryCore, ComposedKeys) {
  EXPECT_EQ(MM::Merge(57, "taskName"), "57-taskName");
  EXPECT_EQ(MM::Merge("CTask_04211", "C_taskName"), "CTask_04211-C_taskName");
  MM::SetHugPersonLastLabel(HugPerson::Dad, "Bob");
  MM::SetHugPersonAssignedAvatarId(HugPerson::Mom, 5);
  MM::SetRecentHugs(HugPerson::Mom, "Anna", 4);
  // An empty label is a label of its own: the key keeps its trailing hyphen and the counter 2
  // stays apart from Anna's 4.
  MM::SetRecentHugs(HugPerson::Mom, "", 2);
  MM::SetChannelCreated("default_id228");
  EXPECT_EQ(Text("HugPersonLastLabel-Dad"), "Bob");
  EXPECT_EQ(Int("HugPersonLastAvatar-Mom"), 5);
  EXPECT_EQ(Int("strRecentHugs-Mom-Anna"), 4);
  EXPECT_EQ(Int("strRecentHugs-Mom-"), 2);
  EXPECT_EQ(Int("ChannelCreated: default_id228"), 1);
  EXPECT_TRUE(MM::IsChannelCreated("default_id228"));
}

// The flag is stored as an integer. Reading accepts anything but 0, so 7 counts as set, while the
// bool setter writes just 0 or 1.
TEST_F(MemoryCore, UncheckedMarkIsAnyNonZeroValue) {
  MM::SetHasUncheckedAchievementsRaw(7);
  EXPECT_TRUE(MM::HasUncheckedAchievements());
  MM::SetHasUncheckedAchievements(false);
  EXPECT_EQ(Int("strHasUncheckedAchievements"), 0);
  MM::SetHasUncheckedAchievements(true);
  EXPECT_EQ(Int("strHasUncheckedAchievements"), 1);
}

// A date is stored as month/day/year with a 24-hour time; a text goes in unchanged, which is how
// the "none" marker gets there.
TEST_F(MemoryCore, WeekEndTakesADateOrAText) {
  MM::SetWeekEndDate(DateTime(2024, 12, 21, 23, 59, 59));
  EXPECT_EQ(MM::GetWeekEndDate(), "12/21/2024 23:59:59");
  MM::SetWeekEndDate("none");
  EXPECT_EQ(MM::GetWeekEndDate(), "none");
}

// Loading puts the recorded people first, in their recorded order, then appends whoever was not
// recorded in ascending order. With "5,1" stored, that gives 5, 1, then 2, 3, 4, 6 and so on to
// 11.
TEST_F(MemoryCore, LastUsedPeopleListRecordedFirstThenTheRest) {
  MM::SetLastUsedPeople("5,1");
  MM::GetLastUsedPeopleToList();
  EXPECT_THAT(MM::LastRecordedUsedPeople, ElementsAre(5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11));

  // Husband is 3. He moves from the fourth place to the front, the others keep their order, and
  // the whole list is stored, not just the two people recorded before.
  MM::PeekLastUsedPerson(HugPerson::Husband);
  EXPECT_EQ(MM::GetLastUsedPeople(), "3,5,1,2,4,6,7,8,9,10,11");
  MM::PeekLastUsedPerson(HugPerson::Husband);  // already in front: no change
  EXPECT_EQ(MM::GetLastUsedPeople(), "3,5,1,2,4,6,7,8,9,10,11");
  MM::PeekLastUsedPerson(HugPerson::Daughter);
  EXPECT_EQ(MM::GetLastUsedPeople(), "11,3,5,1,2,4,6,7,8,9,10");
}

// With nothing recorded, loading gives 1 to 11, and moving Friend (9) to the front leaves the gap
// between 8 and 10.
TEST_F(MemoryCore, LastUsedPeopleOnAnEmptyStoreListsEveryone) {
  MM::PeekLastUsedPerson(HugPerson::Friend);
  EXPECT_EQ(MM::GetLastUsedPeople(), "9,1,2,3,4,5,6,7,8,10,11");
}

// An empty part is no cause for a warning here, as an empty list is itself stored as an empty
// text.
TEST_F(MemoryCore, MissIndexesSkipEmptyPartsSilentlyAndForeignPartsWithAWarning) {
  rt.prefs.SetString("MissYouNotifIndex", "12,,14");
  MM::GetMissNotificationsIndexes();
  EXPECT_THAT(MM::missIndexes, ElementsAre(12, 14));
  EXPECT_FALSE(AnyLineHas(rt.Logs(), "[warn]"));

  // Two oddities at once: "x7" is not a number and brings the warning, the trailing comma merely
  // adds an empty part. Both numbers around them are still read.
  rt.prefs.SetString("MissYouNotifIndex", "12,x7,14,");
  MM::GetMissNotificationsIndexes();
  EXPECT_THAT(MM::missIndexes, ElementsAre(12, 14));
  // Kept in a variable because a second Logs() call would no longer return the same lines.
  const auto lines = rt.Logs();
  EXPECT_TRUE(AnyLineHas(lines, "[warn]"));
  EXPECT_TRUE(AnyLineHas(lines, "MissYouNotifIndex"));

  // Writing is a plain join with no filter on the values, so -1 goes in like any other number.
  MM::missIndexes = {3, -1, 40};
  MM::SetMissNotificationsIndexes();
  EXPECT_EQ(Text("MissYouNotifIndex"), "3,-1,40");
  // Clearing stores an empty text and does not delete the key; otherwise Text would give
  // "<absent>".
  MM::missIndexes.clear();
  MM::SetMissNotificationsIndexes();
  EXPECT_EQ(Text("MissYouNotifIndex"), "");
}

TEST_F(MemoryCore, ForeignPartsInAppWrittenListsAreSkippedWithAWarning) {
  // People are stored by number, so the name "Mom" is as foreign as any other word. 5 and 1
  // survive, and the rest of the people are appended after them.
  rt.prefs.SetString("RecordedLastUsedPeopleForTasks", "5,,Mom,1");
  MM::GetLastUsedPeopleToList();
  EXPECT_THAT(MM::LastRecordedUsedPeople, ElementsAre(5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11));
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "RecordedLastUsedPeopleForTasks"));

  // 3 is the stored number of PassedWeeks_1; the unreadable part after it is dropped without
  // losing the entry before it.
  rt.prefs.SetString("UncheckedAchievements", "3,oops");
  MM::GetAllUncheckedAchievements();
  EXPECT_THAT(MM::achievementsUnchecked, ElementsAre(AchievementSpecified::PassedWeeks_1));
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "UncheckedAchievements"));
}

TEST_F(MemoryCore, SwitchableLogNeedsTheAppManagerWithLogsOn) {
  MM::Log("no manager");
  {
    // The inner block ends this app before the next one is created, so two never exist at once.
    ScopedApp app(/*useLogs=*/false);
    MM::Log("logs off");
  }
  // One check covers both silent cases, since Logs() was not called in between.
  EXPECT_TRUE(rt.Logs().empty());
  ScopedApp app;
  MM::Log("logs on");
  EXPECT_THAT(rt.Logs(), ElementsAre("[info] logs on"));
}

// With no end recorded the call answers true and records the coming Saturday, 23:59:59. From
// Wednesday 12/18 that is 12/21.
TEST_F(MemoryCore, HasNewWeekStartedWithNoRecordedEnd) {
  ScopedApp app;
  rt.SetNow(DateTime(2024, 12, 18, 10, 0, 0));  // Wednesday
  EXPECT_TRUE(MM::HasNewWeekStarted());
  EXPECT_EQ(MM::GetWeekEndDate(), "12/21/2024 23:59:59");
  // The two literals join into one text with a line break inside, so this is a single log entry,
  // not two.
  EXPECT_THAT(rt.Logs(), ElementsAre("[info] First recording of week time.\n"
                                     "Recorded end of week: 2024-12-21 23:59:59"));
  // The first call stored the new end, so asking again at the same moment finds the week still
  // running. The answer true can be had once per rollover.
  EXPECT_FALSE(MM::HasNewWeekStarted());
}

// The new end is worked out from the current time, not by adding seven days to the old one. From
// 11/30 that addition would give 12/07, already past on 12/18, and the next call would report a
// new week again.
TEST_F(MemoryCore, HasNewWeekStartedCountsManyWeeksAwayAsOne) {
  ScopedApp app;
  MM::SetWeekEndDate("11/30/2024 23:59:59");
  rt.SetNow(DateTime(2024, 12, 18, 10, 0, 0));  // three weeks later
  EXPECT_TRUE(MM::HasNewWeekStarted());
  EXPECT_EQ(MM::GetWeekEndDate(), "12/21/2024 23:59:59");
  EXPECT_THAT(rt.Logs(),
              ElementsAre("[info] DateTime.Now 2024-12-18 10:00:00 is bigger than EndOfWeek "
                          "2024-11-30 23:59:59",
                          "[info] So, new week started!",
                          "[info] New end of week recorded is: 2024-12-21 23:59:59"));

  EXPECT_FALSE(MM::HasNewWeekStarted());
  EXPECT_THAT(rt.Logs(),
              ElementsAre("[info] DateTime.Now 2024-12-18 10:00:00 is less than recorded "
                          "endOfWeek 2024-12-21 23:59:59",
                          "[info] This week continues."));
}

// The comparison is strict: a moment equal to the recorded end is not yet a new week, one second
// later is.
TEST_F(MemoryCore, HasNewWeekStartedAtTheBoundary) {
  MM::SetWeekEndDate("12/21/2024 23:59:59");
  rt.SetNow(DateTime(2024, 12, 21, 23, 59, 59));  // the last instant still belongs to the week
  EXPECT_FALSE(MM::HasNewWeekStarted());
  rt.SetNow(DateTime(2024, 12, 22, 0, 0, 0));
  EXPECT_TRUE(MM::HasNewWeekStarted());
  EXPECT_EQ(MM::GetWeekEndDate(), "12/28/2024 23:59:59");
  // 12/31/2024 is a Tuesday, so its week ends on Saturday 01/04/2025; day, month and year all roll
  // over.
  rt.SetNow(DateTime(2024, 12, 31, 8, 0, 0));  // and across the turn of the year
  EXPECT_TRUE(MM::HasNewWeekStarted());
  EXPECT_EQ(MM::GetWeekEndDate(), "01/04/2025 23:59:59");
}

// The text is a valid date but not in the stored month/day/year form. It is handled like "no end
// recorded", with a warning that names the key.
TEST_F(MemoryCore, HasNewWeekStartedTreatsAnUnreadableEndAsNone) {
  MM::SetWeekEndDate("2024-12-21 23:59:59");
  EXPECT_TRUE(MM::HasNewWeekStarted());
  EXPECT_EQ(MM::GetWeekEndDate(), "12/21/2024 23:59:59");
  const auto lines = rt.Logs();
  EXPECT_TRUE(AnyLineHas(lines, "[warn]"));
  EXPECT_TRUE(AnyLineHas(lines, "WeekEndDate"));
}

// The order of calls matters. IsFirstLaunchPromo and GetFirstTimeLaunched just read, whereas
// IsFirstLaunch records the time when there is none and so turns the later answers to false.
TEST_F(MemoryCore, FirstLaunchRecording) {
  EXPECT_TRUE(MM::IsFirstLaunchPromo());
  EXPECT_EQ(MM::GetFirstTimeLaunched(), rt.Now()) << "none reads as now";
  EXPECT_TRUE(rt.Logs().empty()) << "none is expected, not foreign";

  EXPECT_TRUE(MM::IsFirstLaunch());
  EXPECT_EQ(Text("FirstLaunchDate"), "12/18/2024 10:00:00");
  EXPECT_THAT(rt.Logs(),
              ElementsAre("[info] First launch! Recorder first launch time: 12/18/2024 10:00:00"));
  EXPECT_FALSE(MM::IsFirstLaunchPromo());

  rt.SetNow(DateTime(2024, 12, 20, 9, 0, 0));
  EXPECT_FALSE(MM::IsFirstLaunch());
  EXPECT_THAT(rt.Logs(), ElementsAre("[info] First launch was: 12/18/2024 10:00:00"));
  EXPECT_EQ(MM::GetFirstTimeLaunched(), DateTime(2024, 12, 18, 10, 0, 0));

  // Overwrites the date even though one is already recorded, unlike IsFirstLaunch, which keeps the
  // earlier one.
  MM::SetFirstLaunchNow();
  EXPECT_EQ(Text("FirstLaunchDate"), "12/20/2024 09:00:00");

  // A text that is no date also reads as now, but this time the log names the key.
  rt.prefs.SetString("FirstLaunchDate", "yesterday");
  EXPECT_EQ(MM::GetFirstTimeLaunched(), rt.Now());
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "FirstLaunchDate"));
}

// This getter writes: it returns the previously stored time and replaces it with now. A second
// call during the same start would therefore return this start's time, and the previous launch
// would be lost.
TEST_F(MemoryCore, LastLaunchReturnsThePreviousTimeAndRecordsNow) {
  EXPECT_EQ(MM::GetLastTimeLaunched(), rt.Now()) << "absent reads as now";
  EXPECT_EQ(Text("LastDateLaunched"), "12/18/2024 10:00:00");
  rt.SetNow(DateTime(2024, 12, 25, 7, 30, 0));
  EXPECT_EQ(MM::GetLastTimeLaunched(), DateTime(2024, 12, 18, 10, 0, 0));
  EXPECT_EQ(Text("LastDateLaunched"), "12/25/2024 07:30:00");

  // "none" is no expected value for this key, so it is logged, in contrast to FirstLaunchDate.
  rt.prefs.SetString("LastDateLaunched", "none");
  EXPECT_EQ(MM::GetLastTimeLaunched(), rt.Now());
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "LastDateLaunched"));
}

// The setter does not reject a value. For anything but 1 and 2 it logs an error first, stores the
// number anyway and then logs the number where the name would be.
TEST_F(MemoryCore, PersonGenderIsStoredAndLoggedWhateverItIs) {
  struct Case {
    int32_t gender;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, {"[info] Recorded person's gender: Male"}},
      {2, {"[info] Recorded person's gender: Female"}},
      {3, {"[error] Recorder wrong person's gender: 3", "[info] Recorded person's gender: 3"}},
      {0, {"[error] Recorder wrong person's gender: 0", "[info] Recorded person's gender: 0"}},
  };
  for (const auto& c : cases) {
    MM::SetPersonGender(c.gender);
    EXPECT_EQ(MM::GetPersonGender(), c.gender);
    EXPECT_EQ(rt.Logs(), c.lines) << c.gender;
  }
}

// PassedWeeks_1 (3) is added twice and HugAllTypes (15) once in between. The list keeps the first
// position of a repeated entry, giving "3,15" and not "3,15,3" or "15,3".
TEST_F(MemoryCore, AddAchievementToUncheckedKeepsOneEntry) {
  MemoryManager_Addon_2_Achievements::AddAchievementToUnchecked(
      AchievementSpecified::PassedWeeks_1);
  MemoryManager_Addon_2_Achievements::AddAchievementToUnchecked(AchievementSpecified::HugAllTypes);
  MemoryManager_Addon_2_Achievements::AddAchievementToUnchecked(
      AchievementSpecified::PassedWeeks_1);
  EXPECT_EQ(Text("UncheckedAchievements"), "3,15");
  MM::GetAllUncheckedAchievements();
  EXPECT_THAT(MM::achievementsUnchecked,
              ElementsAre(AchievementSpecified::PassedWeeks_1, AchievementSpecified::HugAllTypes));
  // Every call goes on to the report step, the repeated one included.
  const auto lines = rt.Logs();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[info] Achievement id equals ''."), 3);
}

TEST_F(MemoryCore, AddAchievementToUncheckedWithAManagerButNoReporter) {
  // The reporter must be tested for separately from the app itself; the entry is stored either
  // way.
  ScopedApp app;  // achievementsManager stays unset
  MemoryManager_Addon_2_Achievements::AddAchievementToUnchecked(
      AchievementSpecified::LogIntoApp7days);
  EXPECT_EQ(Text("UncheckedAchievements"), "16");
}

TEST_F(MemoryCore, NullProgressResetsEverythingInItsList) {
  // The planted values differ from what the reset writes, so a key the reset forgot would show up
  // below.
  rt.prefs.SetString("TasksStored", "1,3");
  rt.prefs.SetString("ComplexTasksStored", "CTask_00042");
  rt.prefs.SetString("MissYouNotifIndex", "12,14");
  rt.prefs.SetString("FirstLaunchDate", "12/01/2024 10:00:00");
  rt.prefs.SetString("WeekEndDate", "12/21/2024 23:59:59");
  rt.prefs.SetInt("ChannelCreated: default_id228", 1);
  rt.prefs.SetInt("Coins", 999);
  rt.prefs.SetInt("CurrentLevel", 7);
  rt.prefs.SetInt("CurrentGlobalExperience", 50);
  rt.prefs.SetInt("CurrentWeekIndex", 4);
  rt.prefs.SetInt("CurrentWeekStarsExperience", 30);
  rt.prefs.SetInt("HugTasksCompleted", 9);
  rt.prefs.SetInt("HugTasksFailed", 2);
  rt.prefs.SetInt("WeeksCompleted", 3);
  rt.prefs.SetInt("ChosenPersonIconId", 11);
  rt.prefs.SetInt("CurrentDifficulty", 3);
  rt.prefs.SetString("RecordedLastUsedPeopleForTasks", "3,5");
  rt.prefs.SetInt("HugPersonLastAvatar-Mom", 8);
  rt.prefs.SetInt("HugPersonLastAvatar-Daughter", 9);
  // The last label decides which counter is cleared: with "Anna" these are Mom-Anna and Mom-,
  // while Mom-Bob keeps its 2. The reset must therefore read the label before it empties it.
  rt.prefs.SetString("HugPersonLastLabel-Mom", "Anna");
  rt.prefs.SetInt("strRecentHugs-Mom-Anna", 5);
  rt.prefs.SetInt("strRecentHugs-Mom-", 3);
  rt.prefs.SetInt("strRecentHugs-Mom-Bob", 2);
  rt.prefs.SetInt("strHasUncheckedAchievements", 1);
  rt.prefs.SetString("UncheckedAchievements", "3,15");
  rt.prefs.SetInt("IsAuth", 1);
  // Left alone by the reset.
  rt.prefs.SetInt("ChosenGender", 2);
  rt.prefs.SetString("LastDateLaunched", "12/17/2024 08:00:00");
  rt.prefs.SetString("1-taskName", "Morning");
  rt.prefs.SetString("ComplexTaskComponents_CTask_00042", "7,8,9");

  // A loaded level is present so the test can see that the reset changes the difficulty in memory
  // too. If it only stored it, the running app would go on with ThreeStars.
  ScopedApp app;
  app.app.level = std::make_unique<LevelProgress>(7, 4);
  app.app.level->currentDifficulty = ChosenDifficulty::ThreeStars;

  game::NullProgress();

  EXPECT_EQ(Text("TasksStored"), "");
  EXPECT_EQ(Text("ComplexTasksStored"), "");
  EXPECT_EQ(Text("MissYouNotifIndex"), "");
  EXPECT_EQ(Text("FirstLaunchDate"), "none");
  EXPECT_TRUE(MM::IsFirstLaunchPromo());
  EXPECT_EQ(Text("WeekEndDate"), "none");
  EXPECT_EQ(Int("ChannelCreated: default_id228"), 0);
  EXPECT_EQ(Int("Coins"), 300);
  EXPECT_EQ(Int("CurrentLevel"), 1);
  EXPECT_EQ(Int("CurrentGlobalExperience"), 0);
  EXPECT_EQ(Int("CurrentWeekIndex"), 0);
  EXPECT_EQ(Int("CurrentWeekStarsExperience"), 0);
  EXPECT_EQ(Int("HugTasksCompleted"), 0);
  EXPECT_EQ(Int("HugTasksFailed"), 0);
  EXPECT_EQ(Int("WeeksCompleted"), 0);
  EXPECT_EQ(Int("ChosenPersonIconId"), 24);
  EXPECT_EQ(MM::GetCurrentDifficulty(), ChosenDifficulty::TwoStars) << "not the read default 1";
  EXPECT_EQ(app.app.level->currentDifficulty, ChosenDifficulty::TwoStars);
  EXPECT_EQ(Text("RecordedLastUsedPeopleForTasks"), "");
  // Only Mom and Daughter had an avatar planted. The others must read -1 as well, which shows that
  // the reset writes the key for each relationship; an absent one would read -999.
  for (int r = 1; r <= 11; ++r)
    EXPECT_EQ(Int("HugPersonLastAvatar-" + ToString(static_cast<HugPerson>(r))), -1) << r;
  EXPECT_EQ(Int("strRecentHugs-Mom-Anna"), 0);
  EXPECT_EQ(Int("strRecentHugs-Mom-"), 0);
  EXPECT_EQ(Int("strRecentHugs-Mom-Bob"), 2) << "only the last label's counter is reset";
  // Dad never had a label, so his counter is written under the key with the empty label.
  EXPECT_EQ(Int("strRecentHugs-Dad-"), 0);
  EXPECT_EQ(Text("HugPersonLastLabel-Mom"), "");
  EXPECT_EQ(Text("HugPersonLastLabel-Son"), "");
  EXPECT_EQ(Int("strHasUncheckedAchievements"), 0);
  EXPECT_EQ(Text("UncheckedAchievements"), "");
  // The reset stores -1 here and does not delete the key.
  EXPECT_EQ(Int("IsAuth"), -1);

  EXPECT_EQ(Int("ChosenGender"), 2);
  EXPECT_EQ(Text("LastDateLaunched"), "12/17/2024 08:00:00");
  EXPECT_EQ(Text("1-taskName"), "Morning");
  EXPECT_EQ(Text("ComplexTaskComponents_CTask_00042"), "7,8,9");
}

// The level is optional. Without it the setter must skip the in-memory part and still store the
// value 3.
TEST_F(MemoryCore, SetCurrentDifficultyWithoutAModelOnlyStores) {
  ScopedApp app;  // no level progress yet
  MM::SetCurrentDifficulty(ChosenDifficulty::ThreeStars);
  EXPECT_EQ(MM::GetCurrentDifficultyInt(), 3);
}

}  // namespace

TEST_F(MemoryCore, TheLaunchLogShowsALongTaskListByItsStartAndLength) {
  ScopedApp app;
  // Builds "1,2,3" and so on up to 10000, without a trailing comma that would add an empty part.
  std::string ids;
  for (int i = 1; i <= 10000; ++i) {
    if (i > 1) ids += ',';
    ids += std::to_string(i);
  }
  // An empty and a short list are shown whole; the long one is cut after 20 ids and followed by
  // its full count. The long list must stay the last case, because the size check after the loop
  // looks at what that round loaded.
  for (const auto& [stored, shown] : std::vector<std::pair<std::string, std::string>>{
           {"", "[info] Raw tasks:"},
           {"3,1,2", "[info] Raw tasks:3,1,2"},
           {ids,
            "[info] Raw tasks:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20... (10000 in "
            "all)"}}) {
    rt.prefs.SetString("TasksStored", stored);
    // Throws away earlier lines, so Contains can't be satisfied by a previous round.
    rt.Logs();
    MM::GetAvailableTasks();
    EXPECT_THAT(rt.Logs(), ::testing::Contains(shown));
  }
  EXPECT_EQ(MM::tasksAvailableIDs.size(), 10000u);  // all are read all the same
}
