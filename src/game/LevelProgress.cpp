/*
 * Turns completed hug tasks into experience, first towards the week's goal and, past it, towards
 * the global level, paying endorphins for both. OnTaskCompleted rolls the points, applies the
 * multiplier and passes them to AddWeekExperience, which hands the level's share to
 * AddGlobalExperience. The week's total and the multiplier mirror values stored through MM, so a
 * change must be written there before InitNewWeekSetups reads them again. That method also starts
 * a new week, and it must have set the goal and the multiplier before points are added.
 */
#include "game/LevelProgress.h"

#include <fmt/format.h>

#include <algorithm>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "analytics/mediator/KinwellAnalyticsMediator.h"
#include "cloud/CloudSaveManager.h"
#include "engine/binding.h"
#include "engine/prefs/stored_numbers.h"
#include "engine/runtime.h"
#include "game/Rewards.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

using Endorphins = MemoryManager_Addon_1_Endorphins;
using Achievements = MemoryManager_Addon_2_Achievements;

namespace {

// base × factor^(i+1), the power built by repeated float products, truncated.
std::vector<int32_t> GrowingTable(int32_t first, float base, float factor) {
  std::vector<int32_t> table(LevelProgress::kTableSize);
  // Set apart because the loop starts at the second power: with 100 and 1.023, entry 1 is 100 ×
  // 1.046529, cut to 104, while entry 0 stays 100 rather than 102.
  table[0] = first;
  for (int32_t i = 1; i < LevelProgress::kTableSize; ++i) {
    float power = 1.0f;
    for (int32_t k = 0; k <= i; ++k) power *= factor;
    table[i] = static_cast<int32_t>(base * power);
  }
  return table;
}

// Past the tables' end everything stays at the last entry.
size_t Clamp(int32_t index) {
  // A negative index reads entry 0.
  return static_cast<size_t>(std::clamp(index, 0, LevelProgress::kTableSize - 1));
}

}  // namespace

LevelProgress::LevelProgress(int32_t level, int32_t weekIndex)
    : globalLevelsExperience(GrowingTable(100, 100.0f, 1.023f)),
      star_1_weeklyExperience(GrowingTable(35, 35.0f, 1.02f)),
      star_2_weeklyExperience(GrowingTable(70, 70.0f, 1.02f)),
      star_3_weeklyExperience(GrowingTable(115, 115.0f, 1.02f)),
      endorphinsRewards(kTableSize),
      currentLevel(level),
      currentWeekIndex(weekIndex),
      currentGlobalExperience(MM::GetCurrentGlobalExperience()) {
  // Grows by a fixed step, unlike the experience tables: week 0 pays the base and week 3 the base
  // plus three increments.
  for (int32_t i = 0; i < kTableSize; ++i)
    endorphinsRewards[i] = Endorphins::endorphinsReward_BaseWeeklyTask +
                           Endorphins::endorphinsReward_IncrementWeeklyTask * static_cast<float>(i);
}

int32_t LevelProgress::LevelRequirement(int32_t level) const {
  return globalLevelsExperience[Clamp(level)];
}

float LevelProgress::WeekReward(int32_t weekIndex) const {
  return endorphinsRewards[Clamp(weekIndex)];
}

// `firstLaunch` wins when both flags are set. With neither, the stored week is loaded again, which
// also serves as a refresh after points were added.
void LevelProgress::InitNewWeekSetups(bool firstLaunch, bool newWeek) {
  // Read before the branches, since each of them works out the goal from it.
  currentDifficulty = MM::GetCurrentDifficulty();
  // The multiplier spreads seven days over those left, counting today: six full days left give 7/7
  // = 1, two give 7/3, none gives 7.
  if (firstLaunch) {
    // A week begun late still has a reachable goal.
    experienceMult = 7.0f / static_cast<float>(ClassCollection::FullDaysTillNextWeek() + 1);
    kinwell::engine::Log().Info(fmt::format("Calculated experience mult: {0}", experienceMult));
    MM::SetExperienceMult(experienceMult);
    SetNewDataOnNewWeek_1();
  } else if (newWeek) {
    experienceMult = 1.0f;
    MM::SetExperienceMult(experienceMult);
    // Must come before the reset below: it reads the old week's total and moves the week index on,
    // so that the reset sets the goal of the new week.
    CheckWeekPassAndApplyNewData();
    SetNewDataOnNewWeek_1();
  } else {
    experienceMult = MM::GetExperienceMult();
    currentWeekStarsExperience = MM::GetCurrentWeekStarsExperience();
    // The goal is not stored but worked out again, so a changed difficulty takes effect here.
    currentWeekGoal = CalculateCurrentWeekGoal(currentDifficulty, currentWeekIndex);
  }
  HugTasksCompleted = MM::GetHugTasksCompleted();
  HugTasksFailed = MM::GetHugTasksFailed();
  WeeksCompleted = MM::GetWeeksAmountCompleted();
  // Last, so that the signal goes out with all the fields above already loaded.
  InitProfilePageData();
}

void LevelProgress::CheckWeekPassAndApplyNewData() {
  currentWeekStarsExperience = MM::GetCurrentWeekStarsExperience();
  currentWeekGoal = CalculateCurrentWeekGoal(currentDifficulty, currentWeekIndex);
  // The result only picks the log line; the index moves on either way, and the reward for passing
  // is paid in AddWeekExperience.
  if (currentWeekStarsExperience < currentWeekGoal)
    kinwell::engine::Log().Info("Week failed. Switching to next week.");
  else kinwell::engine::Log().Info("Week passed successfully! Switching to next week.");
  currentWeekIndex = kinwell::engine::SaturatingAdd(currentWeekIndex, 1);
  MM::SetCurrentWeekIndex(currentWeekIndex);
}

void LevelProgress::SetNewDataOnNewWeek_1() {
  currentWeekStarsExperience = 0;
  MM::SetCurrentWeekStarsExperience(0);
  currentWeekGoal = CalculateCurrentWeekGoal(currentDifficulty, currentWeekIndex);
}

// In week 0 the goals are 115, 70 and 35 for three, two and one stars. A value outside the three
// cases gives -1, which any total from 0 up meets.
int32_t LevelProgress::CalculateCurrentWeekGoal(ChosenDifficulty difficulty,
                                                int32_t weekIndex) const {
  switch (difficulty) {
    case ChosenDifficulty::ThreeStars:
      return star_3_weeklyExperience[Clamp(weekIndex)];
    case ChosenDifficulty::TwoStars:
      return star_2_weeklyExperience[Clamp(weekIndex)];
    case ChosenDifficulty::OneStar:
      return star_1_weeklyExperience[Clamp(weekIndex)];
  }
  return -1;
}

// With 27 of 35, a multiplier of 2 and 10 points: 20 would reach 47, so the 12 beyond the goal go
// back to 6 and are halved to 3, giving 8 + 3 = 11.
int32_t LevelProgress::CalculateExpWithMultiplierSmart(int32_t initialExp) const {
  const int32_t cur = currentWeekStarsExperience;
  const int32_t goal = currentWeekGoal;
  if (cur >= goal) return initialExp;
  int32_t points = kinwell::engine::SaturatingInt(static_cast<double>(experienceMult) * initialExp);
  // Summed in 64 bits, because `points` may already be at the top of the int32_t range.
  if (static_cast<int64_t>(cur) + points >= goal) {
    // The part beyond the goal loses the multiplier and is halved.
    const double beyond = (static_cast<double>(cur) + points - goal) / experienceMult;
    points = kinwell::engine::SaturatingInt((goal - cur) + beyond * 0.5);
  }
  return points;
}

// Multiplies the whole amount even when it crosses the goal: 10 points at a multiplier of 2 with
// 27 of 35 give 20, where the smart version gives 11.
int32_t LevelProgress::CalculateExpWithMultiplier(int32_t initialExp) const {
  if (currentWeekStarsExperience >= currentWeekGoal) return initialExp;
  return kinwell::engine::SaturatingInt(static_cast<double>(initialExp) * experienceMult);
}

void LevelProgress::CalculateExpDistribution(int32_t& toWeek, int32_t& toLevel,
                                             int32_t recievedWeekPoints) const {
  const int32_t cur = currentWeekStarsExperience;
  const int32_t goal = currentWeekGoal;
  // Points past the goal count half for the level, and integer division drops the odd one: 11
  // points give 5.
  if (cur >= goal) {
    toWeek = 0;
    toLevel = recievedWeekPoints / 2;
  } else if (static_cast<int64_t>(recievedWeekPoints) + cur >= goal) {
    // Fills the week exactly to its goal: with 27 of 35, 11 points give 8 to the week and 3 / 2 =
    // 1 to the level.
    toWeek = goal - cur;
    toLevel = static_cast<int32_t>((static_cast<int64_t>(recievedWeekPoints) + cur - goal) / 2);
  } else {
    toWeek = recievedWeekPoints;
    toLevel = 0;
  }
}

void LevelProgress::OnTaskCompleted(int32_t hugsTotal) {
  Achievements::SetHugsTotal(
      kinwell::engine::SaturatingAdd(Achievements::GetHugsTotal(), hugsTotal));
  MM::SetHugTasksCompleted(kinwell::engine::SaturatingAdd(MM::GetHugTasksCompleted(), 1));
  HugTasksCompleted = MM::GetHugTasksCompleted();
  auto& random = *kinwell::engine::Runtime::Current().random;
  // One draw per hug, so the number of hugs also decides how far the shared random sequence
  // advances. With no hugs the points stay 0.
  int32_t points = 0;
  for (int32_t i = 0; i < hugsTotal; ++i)
    points = kinwell::engine::SaturatingAdd(points, random.Range(6, 8));
  // Has to run before AddWeekExperience, as it depends on how far the week still is from its goal.
  points = CalculateExpWithMultiplierSmart(points);
  AddWeekExperience(points);
  // Reads back what AddWeekExperience stored and signals the profile values again.
  InitNewWeekSetups(false, false);
  Achievements::CheckAchievements();
  CloudVariables::UpdateCloudVariables();
  // Saving comes after the totals, achievements and cloud variables were updated, and is left out
  // when there is no manager.
  if (CloudSaveManager::Instance) CloudSaveManager::Instance->SaveDataToCloud();
}

void LevelProgress::AddWeekExperience(int32_t recievedWeekPoints) {
  const int32_t cur = currentWeekStarsExperience;
  const int32_t goal = currentWeekGoal;
  int32_t toWeek = 0;
  int32_t toLevel = 0;
  if (cur < goal) {
    CalculateExpDistribution(toWeek, toLevel, recievedWeekPoints);
    // Sent before the total moves, so the model passed along still holds the old week experience.
    MM::Signals().ExperiencePopup(*this, toWeek, toLevel);
    currentWeekStarsExperience = kinwell::engine::SaturatingAdd(cur, toWeek);
    // A goal raised after the week was passed is reached without a second count or reward.
    if (currentWeekStarsExperience >= goal && MM::GetPassedWeekIndex() != currentWeekIndex) {
      // Marking the week first makes the check above fail from now on for this index.
      MM::SetPassedWeekIndex(currentWeekIndex);
      MM::SetWeeksAmountCompleted(kinwell::engine::SaturatingAdd(MM::GetWeeksAmountCompleted(), 1));
      game::AddEndorphins(WeekReward(currentWeekIndex));
    }
    MM::SetCurrentWeekStarsExperience(currentWeekStarsExperience);
  } else {
    MM::Signals().ExperiencePopup(*this, 0, recievedWeekPoints / 2);
    toLevel = static_cast<int32_t>(static_cast<float>(recievedWeekPoints) * 0.5f);
  }
  AddGlobalExperience(toLevel);
}

void LevelProgress::AddGlobalExperience(int32_t exp) {
  // Goes point by point so that one gain can cross several levels, each with its own requirement.
  // At level 0 with 90 points, a gain of 120 uses 10 to reach level 1 and 104 to reach level 2,
  // and leaves 6.
  for (int32_t i = 0; i < exp; ++i) {
    currentGlobalExperience += 1;
    if (currentGlobalExperience < LevelRequirement(currentLevel)) continue;
    game::AddEndorphins(Endorphins::endorphinsReward_LevelUp);
    currentLevel = kinwell::engine::SaturatingAdd(currentLevel, 1);
    // Without a mediator only the event is skipped; the level still counts.
    if (auto* mediator = KinwellAnalyticsMediator::Instance)
      mediator->BeginEvent(Tessaro::Analytics::Runtime::BaseEvents::LevelUp).CompleteBuild();
    currentGlobalExperience = 0;
    Achievements::CustomAchievementIncrementalReport(AchievementSpecified::LevelsReached_1, 1);
    Achievements::CustomAchievementIncrementalReport(AchievementSpecified::LevelsReached_2, 1);
    Achievements::CustomAchievementIncrementalReport(AchievementSpecified::LevelsReached_3, 1);
  }
  // Stored once after the loop, so while rewards and reports go out the stored level and
  // experience are still the old ones.
  MM::SetCurrentGlobalExperience(currentGlobalExperience);
  MM::SetCurrentLevel(currentLevel);
}

std::string LevelProgress::TurnDifficultyToString(ChosenDifficulty difficulty) {
  // The enumerator's number picks the word, so renumbering ChosenDifficulty changes the texts.
  return TurnDifficultyToString(static_cast<int32_t>(difficulty));
}

std::string LevelProgress::TurnDifficultyToString(int32_t difficulty) {
  switch (difficulty) {
    case 1:
      return "Easy";
    case 2:
      return "Medium";
    case 3:
      return "Hard";
    default:
      return "Impossible";
  }
}

// The stored index keeps a week passed when its goal rises later: 35 points pass week 0 at one
// star and still count after a change to two stars, whose goal is 70.
bool LevelProgress::IsWeekPassed() const {
  return MM::GetPassedWeekIndex() == currentWeekIndex ||
         currentWeekStarsExperience >= currentWeekGoal;
}

// Only marks the week, without count or reward; AddWeekExperience then gives neither for this
// index.
void LevelProgress::RememberWeekPassed() {
  if (currentWeekStarsExperience >= currentWeekGoal && MM::GetPassedWeekIndex() != currentWeekIndex)
    MM::SetPassedWeekIndex(currentWeekIndex);
}

void LevelProgress::InitProfilePageData() { MM::Signals().ProfileValues(*this); }

// The quoted names are the ones looked up from outside C++, so renaming a member here must leave
// its string as it is.
KINWELL_CLASS_TABLE(LevelProgress,
                    .Field("currentLevel", &LevelProgress::currentLevel)
                        .Field("currentWeekIndex", &LevelProgress::currentWeekIndex)
                        .Field("currentGlobalExperience", &LevelProgress::currentGlobalExperience)
                        .Field("currentWeekStarsExperience",
                               &LevelProgress::currentWeekStarsExperience)
                        .Field("currentWeekGoal", &LevelProgress::currentWeekGoal)
                        .Field("currentDifficulty", &LevelProgress::currentDifficulty)
                        .Field("experienceMult", &LevelProgress::experienceMult)
                        .Field("HugTasksCompleted", &LevelProgress::HugTasksCompleted)
                        .Field("HugTasksFailed", &LevelProgress::HugTasksFailed)
                        .Field("WeeksCompleted", &LevelProgress::WeeksCompleted)
                        .Action("OnTaskCompleted", &LevelProgress::OnTaskCompleted)
                        .Action("AddWeekExperience", &LevelProgress::AddWeekExperience)
                        .Action("AddGlobalExperience", &LevelProgress::AddGlobalExperience)
                        .Action("InitNewWeekSetups", &LevelProgress::InitNewWeekSetups)
                        .Action("CheckWeekPassAndApplyNewData",
                                &LevelProgress::CheckWeekPassAndApplyNewData)
                        .Action("SetNewDataOnNewWeek_1", &LevelProgress::SetNewDataOnNewWeek_1)
                        .Action("InitProfilePageData", &LevelProgress::InitProfilePageData))
