#pragma once
// The live progression model: week goals, star experience, global experience and levels.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Enums.h"

class LevelProgress {
 public:
  static constexpr int32_t kTableSize = 100;
  // How long the experience popup waits before it shows.
  static constexpr float kPopupDelaySeconds = 0.6f;

  LevelProgress(int32_t currentLevel, int32_t currentWeekIndex);

  void InitNewWeekSetups(bool firstLaunch, bool newWeek);
  void CheckWeekPassAndApplyNewData();
  void SetNewDataOnNewWeek_1();
  // -1 for a difficulty other than 1 to 3.
  int32_t CalculateCurrentWeekGoal(ChosenDifficulty difficulty, int32_t weekIndex) const;
  void OnTaskCompleted(int32_t hugsTotal);
  void AddWeekExperience(int32_t recievedWeekPoints);
  void AddGlobalExperience(int32_t exp);
  int32_t CalculateExpWithMultiplierSmart(int32_t initialExp) const;
  int32_t CalculateExpWithMultiplier(int32_t initialExp) const;
  void CalculateExpDistribution(int32_t& toWeek, int32_t& toLevel,
                                int32_t recievedWeekPoints) const;
  static std::string TurnDifficultyToString(ChosenDifficulty difficulty);
  static std::string TurnDifficultyToString(int32_t difficulty);
  void InitProfilePageData();
  // Whether this week's goal was reached, under this or an earlier (lower) difficulty.
  bool IsWeekPassed() const;
  // Records a week whose stars reach its goal as passed (for weeks passed before the mark
  // was kept); a difficulty change calls it before the goal changes.
  void RememberWeekPassed();

  // Table entries; indexes past the tables' end read their last entry.
  int32_t LevelRequirement(int32_t level) const;
  float WeekReward(int32_t weekIndex) const;

  std::vector<int32_t> globalLevelsExperience;
  std::vector<int32_t> star_1_weeklyExperience;
  std::vector<int32_t> star_2_weeklyExperience;
  std::vector<int32_t> star_3_weeklyExperience;
  std::vector<float> endorphinsRewards;

  int32_t currentLevel = 1;
  int32_t currentWeekIndex = 0;
  int32_t HugTasksCompleted = 0;
  int32_t HugTasksFailed = 0;
  int32_t WeeksCompleted = 0;
  int32_t currentGlobalExperience = 0;
  int32_t currentWeekStarsExperience = 0;
  int32_t currentWeekGoal = 0;
  ChosenDifficulty currentDifficulty = ChosenDifficulty::OneStar;
  float experienceMult = 1.0f;
};
