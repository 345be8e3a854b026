#pragma once
#include <cstdint>

#include "model/Enums.h"

// The live progression model: week goals, star experience, global experience and levels.
class LevelProgress {
 public:
  LevelProgress(int32_t currentLevel, int32_t currentWeekIndex);
  void InitNewWeekSetups(bool firstLaunch, bool newWeek);

  int32_t currentLevel = 1;
  int32_t currentWeekIndex = 0;
  ChosenDifficulty currentDifficulty = ChosenDifficulty::OneStar;
};
