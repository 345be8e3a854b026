#pragma once
// The rules that join the store, the level model, the endorphins meter, the achievements
// and the hug log: building the week's level model, merging cloud progress, a full reset.
#include <cstdint>

#include "model/Enums.h"

class EndorphinsCurve;

namespace game {

// Builds the live level progress (in the installed context) and prepares the week.
void InitLevelProgress(int32_t currentLevel, int32_t currentWeekIndex);
// Merges the loaded cloud values into local progress (the four cases).
void SetLevelProgressFromCloud();
// Takes the loaded cloud values over, rebuilds the level model and shows them.
void SetDataAndUpdateUI();
// Resets every stored progress value, the meter, the achievements and the hug log.
void NullProgress();
// Stores the difficulty and sets it on the live level model.
void SetCurrentDifficulty(ChosenDifficulty difficulty);
// The curve of the installed context, else the one the settings describe.
const EndorphinsCurve& Curve();

}  // namespace game
