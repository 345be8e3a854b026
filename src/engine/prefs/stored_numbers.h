#pragma once
// Numbers read back from the store that mean something only within a range, and count
// arithmetic that stays in range. The app writes only values in range, so anything else is
// data it did not write (edited, or from a broken older build): it is repaired as it is read,
// with a warning naming the key, instead of overflowing further on.
#include <cstdint>
#include <limits>
#include <string>

#include "engine/prefs/prefs.h"

namespace kinwell::engine {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Outside [lo, hi] reads as the nearer bound.
int32_t GetIntInRange(const PrefStore& p, const std::string& key, int32_t def, int32_t lo,
                      int32_t hi);
// nan and the infinities read as `def`; a finite value outside [lo, hi] as the nearer bound.
float GetFloatInRange(const PrefStore& p, const std::string& key, float def, float lo, float hi);

// a + b held to the int32 range.
constexpr int32_t SaturatingAdd(int32_t a, int64_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  return s > kIntMax                               ? kIntMax
         : s < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                   : static_cast<int32_t>(s);
}
// A float product as an int32: nan is 0, the rest is held to the range.
int32_t SaturatingInt(double v);

}  // namespace kinwell::engine
