/*
 * Checks LevelProgress from its tables up to whole tasks: week goals, the experience multiplier,
 * and how points fill the week and then spill into the level. A test seeds the in-memory
 * preferences, builds LevelProgress from a level and a week index, and where the week matters
 * calls InitNewWeekSetups before adding points. Results are often read twice, from the object's
 * fields and through the MM getters, so a value that changed but was not saved fails as well.
 * Popups are read from the recorded signals, log lines from the runtime.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/MemoryManager_Core.h"
#include "game/LevelProgress.h"
#include "test_runtime.h"
#include "test_signals.h"

using kinwell::engine::DateTime;
using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;
using ::testing::Contains;

namespace {

class LevelProgressTest : public ::testing::Test {
 protected:
  // Reads the stored amount directly, with 50 as the fallback, so expected totals start from 50
  // when a test has seeded none.
  float Endorphins() { return rt.prefs.GetFloat("EndorphinsAmount", 50.0f); }

  // Declared before app, so it is built first and destroyed last: the runtime is still installed
  // while app takes down its game context.
  TestRuntime rt;
  kinwell::test::TestSignals app;
};

TEST_F(LevelProgressTest, TablesHoldTheirTellingRows) {
  const LevelProgress lp(1, 0);
  // Each row points into a table owned by lp, so lp has to outlive the list.
  struct Row {
    const std::vector<int32_t>* table;
    int index;
    int32_t value;
  };
  const std::vector<Row> rows = {
      {&lp.globalLevelsExperience, 0, 100},   {&lp.globalLevelsExperience, 1, 104},
      {&lp.globalLevelsExperience, 2, 107},   {&lp.globalLevelsExperience, 3, 109},
      {&lp.globalLevelsExperience, 4, 112},   {&lp.globalLevelsExperience, 5, 114},
      {&lp.globalLevelsExperience, 10, 128},  {&lp.globalLevelsExperience, 20, 161},
      {&lp.globalLevelsExperience, 30, 202},  {&lp.globalLevelsExperience, 50, 318},
      {&lp.globalLevelsExperience, 75, 563},  {&lp.globalLevelsExperience, 98, 949},
      {&lp.globalLevelsExperience, 99, 971},  {&lp.star_1_weeklyExperience, 0, 35},
      {&lp.star_1_weeklyExperience, 1, 36},   {&lp.star_1_weeklyExperience, 2, 37},
      {&lp.star_1_weeklyExperience, 3, 37},   {&lp.star_1_weeklyExperience, 5, 39},
      {&lp.star_1_weeklyExperience, 10, 43},  {&lp.star_1_weeklyExperience, 20, 53},
      {&lp.star_1_weeklyExperience, 50, 96},  {&lp.star_1_weeklyExperience, 99, 253},
      {&lp.star_2_weeklyExperience, 1, 72},   {&lp.star_2_weeklyExperience, 4, 77},
      {&lp.star_2_weeklyExperience, 10, 87},  {&lp.star_2_weeklyExperience, 20, 106},
      {&lp.star_2_weeklyExperience, 50, 192}, {&lp.star_2_weeklyExperience, 99, 507},
      {&lp.star_3_weeklyExperience, 1, 119},  {&lp.star_3_weeklyExperience, 5, 129},
      {&lp.star_3_weeklyExperience, 10, 142}, {&lp.star_3_weeklyExperience, 20, 174},
      {&lp.star_3_weeklyExperience, 50, 315}, {&lp.star_3_weeklyExperience, 99, 833},
  };
  // The index is not range-checked here, so a new row must stay inside its table; 99 is the
  // highest used.
  for (const auto& r : rows) EXPECT_EQ((*r.table)[r.index], r.value) << "index " << r.index;
  EXPECT_FLOAT_EQ(lp.endorphinsRewards[0], 15.0f);
  EXPECT_FLOAT_EQ(lp.endorphinsRewards[2], 21.0f);
  EXPECT_FLOAT_EQ(lp.endorphinsRewards[99], 312.0f);
}

TEST_F(LevelProgressTest, WeekGoalByDifficultyAndIndex) {
  const LevelProgress lp(1, 0);
  struct Case {
    int difficulty;
    int week;
    int32_t goal;
  };
  // Weeks past the last row keep using row 99: week 100 on difficulty 1 gives 253, week 250 on
  // difficulty 2 gives 507. A difficulty outside 1 to 3 gives -1 whatever the week.
  for (const Case c :
       {Case{1, 0, 35}, Case{2, 0, 70}, Case{3, 0, 115}, Case{2, 1, 72}, Case{3, 99, 833},
        Case{1, 100, 253}, Case{2, 250, 507}, Case{0, 0, -1}, Case{4, 3, -1}})
    EXPECT_EQ(lp.CalculateCurrentWeekGoal(static_cast<ChosenDifficulty>(c.difficulty), c.week),
              c.goal)
        << c.difficulty << "/" << c.week;
  // Level requirements and week rewards stop at row 99 in the same way.
  EXPECT_EQ(lp.LevelRequirement(150), 971);
  EXPECT_FLOAT_EQ(lp.WeekReward(120), 312.0f);
}

TEST_F(LevelProgressTest, FirstWeekMultiplierByWeekday) {
  struct Case {
    int day;
    float mult;
  };  // 2024-12-15 is a Sunday
  // The multiplier is 7 divided by the days left in a week that starts on Sunday, today included:
  // Monday has 6 left, so 7/6, Wednesday 4, so 1.75, and Saturday only itself, so 7.
  for (const Case c : {Case{15, 1.0f}, Case{16, 7.0f / 6}, Case{17, 1.4f}, Case{18, 1.75f},
                       Case{19, 7.0f / 3}, Case{20, 3.5f}, Case{21, 7.0f}}) {
    rt.SetNow(DateTime(2024, 12, c.day, 12, 0, 0));
    rt.prefs.SetInt("CurrentDifficulty", 2);
    // Leftover points, to show that the new week starts from 0 in the store.
    rt.prefs.SetInt("CurrentWeekStarsExperience", 9);
    LevelProgress lp(1, 0);
    lp.InitNewWeekSetups(true, true);
    EXPECT_FLOAT_EQ(lp.experienceMult, c.mult) << c.day;
    EXPECT_FLOAT_EQ(MM::GetExperienceMult(), c.mult);
    EXPECT_EQ(lp.currentWeekGoal, 70);
    EXPECT_EQ(MM::GetCurrentWeekStarsExperience(), 0);
  }
  // Logs are drained only here, so the lines of all seven passes are present; 1.75 comes from the
  // Wednesday one.
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Calculated experience mult: 1.75"));
}

TEST_F(LevelProgressTest, MultiplierRuleBeforeAndBeyondTheGoal) {
  LevelProgress lp(1, 0);
  struct Case {
    int32_t cur, goal;
    float mult;
    int32_t raw, points;
  };
  for (const Case c : {Case{0, 35, 1.75f, 18, 31},      // 1.75 x 18 = 31.5, below the goal
                       Case{60, 70, 1.0f, 14, 12},      // overflow 4 is halved: 10 + 2
                       Case{30, 35, 1.75f, 18, 5 + 7},  // 31: 5 to go, then (26 / 1.75) x 0.5
                       Case{35, 35, 1.75f, 18, 18}}) {  // reached: raw points
    // The fields are set directly, without InitNewWeekSetups, so each case depends only on its own
    // three values. Results are cut to whole points: 31.5 becomes 31, and the 7.4 of the third
    // case becomes 7.
    lp.currentWeekStarsExperience = c.cur;
    lp.currentWeekGoal = c.goal;
    lp.experienceMult = c.mult;
    EXPECT_EQ(lp.CalculateExpWithMultiplierSmart(c.raw), c.points) << c.cur << " " << c.raw;
  }
}

TEST_F(LevelProgressTest, WorkedExampleReachesWeekAndLevel) {
  rt.prefs.SetInt("CurrentDifficulty", 2);
  rt.prefs.SetInt("CurrentWeekStarsExperience", 60);
  rt.prefs.SetInt("CurrentGlobalExperience", 103);
  LevelProgress lp(1, 0);
  lp.InitNewWeekSetups(false, false);
  ASSERT_EQ(lp.currentWeekGoal, 70);
  // The excess is halved twice on its way to the level. 14 raw points become 12, of which 10 fill
  // the week from 60 to 70; the other 2 are halved again to 1, which lifts the global experience
  // from 103 to the 104 that level 1 requires.
  lp.AddWeekExperience(lp.CalculateExpWithMultiplierSmart(14));
  // The popup shows the gain from where the week stood before it.
  EXPECT_THAT(app.Take(), Contains("ExperiencePopup week+10 level+1 from 60/70"));
  EXPECT_EQ(lp.currentWeekStarsExperience, 70);
  EXPECT_EQ(MM::GetCurrentWeekStarsExperience(), 70);
  EXPECT_EQ(MM::GetWeeksAmountCompleted(), 1);
  EXPECT_EQ(lp.currentLevel, 2);
  EXPECT_EQ(MM::GetCurrentLevel(), 2);
  EXPECT_EQ(MM::GetCurrentGlobalExperience(), 0);
  // 15 is the reward in row 0 for the finished week, 30 the reward for the level gained.
  EXPECT_FLOAT_EQ(Endorphins(), 50.0f + 15 + 30);
}

TEST_F(LevelProgressTest, PointsAfterTheGoalGoHalvedToTheLevel) {
  rt.prefs.SetInt("CurrentWeekStarsExperience", 35);
  LevelProgress lp(1, 0);
  lp.InitNewWeekSetups(false, false);
  // The week is already full at 35 of 35, so nothing goes to it, and half of 21 is cut down to 10
  // for the level.
  lp.AddWeekExperience(21);
  EXPECT_THAT(app.Take(), Contains("ExperiencePopup week+0 level+10 from 35/35"));
  EXPECT_EQ(lp.currentWeekStarsExperience, 35);
  EXPECT_EQ(MM::GetCurrentGlobalExperience(), 10);
  EXPECT_EQ(MM::GetWeeksAmountCompleted(), 0) << "the week was counted when it was reached";
}

TEST_F(LevelProgressTest, TwoLevelUpsInOneCall) {
  LevelProgress lp(1, 0);
  // Level 1 takes 104 and level 2 takes 107, so 5 remain at level 3. Each level-up pays 30
  // endorphins, which brings 50 to 110.
  lp.AddGlobalExperience(104 + 107 + 5);
  EXPECT_EQ(lp.currentLevel, 3);
  EXPECT_EQ(lp.currentGlobalExperience, 5);
  EXPECT_EQ(MM::GetCurrentLevel(), 3);
  EXPECT_EQ(MM::GetCurrentGlobalExperience(), 5);
  EXPECT_FLOAT_EQ(Endorphins(), 110.0f);
  // Zero and negative amounts leave the experience as it was.
  lp.AddGlobalExperience(0);
  lp.AddGlobalExperience(-4);
  EXPECT_EQ(lp.currentGlobalExperience, 5);
}

TEST_F(LevelProgressTest, NewWeekAfterAFailedWeekAdvancesOnce) {
  rt.prefs.SetInt("CurrentDifficulty", 2);
  rt.prefs.SetInt("CurrentWeekStarsExperience", 50);
  // A multiplier saved from the week before, which must not carry over: the new week saves 1.
  rt.prefs.SetFloat("CurrentExperienceMultiplier", 1.75f);
  LevelProgress lp(1, 0);
  // 50 points are short of the goal of 70, so the week counts as failed. The index still moves by
  // one, and the goal becomes 72, row 1 of the two-star table.
  lp.InitNewWeekSetups(false, true);
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Week failed. Switching to next week."));
  EXPECT_EQ(lp.currentWeekIndex, 1);
  EXPECT_EQ(MM::GetCurrentWeekIndex(), 1);
  EXPECT_EQ(lp.currentWeekStarsExperience, 0);
  EXPECT_EQ(lp.currentWeekGoal, 72);
  EXPECT_FLOAT_EQ(MM::GetExperienceMult(), 1.0f);
}

TEST_F(LevelProgressTest, TaskCompletionCountsTheTaskAndItsHugs) {
  LevelProgress lp(1, 0);
  lp.InitNewWeekSetups(false, false);
  lp.OnTaskCompleted(3);
  EXPECT_EQ(MM::GetHugTasksCompleted(), 1);
  EXPECT_EQ(lp.HugTasksCompleted, 1);
  EXPECT_EQ(rt.prefs.GetInt("HugsTotal", 0), 3);
  // The points for a task are checked as a range, not as one exact figure.
  EXPECT_GE(lp.currentWeekStarsExperience, 18);
  EXPECT_LE(lp.currentWeekStarsExperience, 24);
  // A task without hugs still counts as a completed task.
  lp.OnTaskCompleted(0);
  EXPECT_EQ(MM::GetHugTasksCompleted(), 2);
}

TEST_F(LevelProgressTest, DifficultyNames) {
  struct Case {
    int32_t d;
    const char* name;
  };
  // Numbers outside 1 to 3 on either side share the name "Impossible".
  for (const Case c : {Case{1, "Easy"}, Case{2, "Medium"}, Case{3, "Hard"}, Case{5, "Impossible"},
                       Case{0, "Impossible"}})
    EXPECT_EQ(LevelProgress::TurnDifficultyToString(c.d), c.name);
  EXPECT_EQ(LevelProgress::TurnDifficultyToString(ChosenDifficulty::ThreeStars), "Hard");
}

}  // namespace
