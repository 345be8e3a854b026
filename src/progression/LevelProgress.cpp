/*
 * Builds the progression state from a level and week index; week setup does nothing.
 */
#include "progression/LevelProgress.h"

LevelProgress::LevelProgress(int32_t level, int32_t weekIndex)
    : currentLevel(level), currentWeekIndex(weekIndex) {}

void LevelProgress::InitNewWeekSetups(bool, bool) {}
