#pragma once
// What a reward of endorphins sets off beyond the meter.

namespace game {

// Adds to the meter, then looks for achievements the new amount reaches.
void AddEndorphins(float amount);

}  // namespace game
