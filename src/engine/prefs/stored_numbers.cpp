/*
 * Holds numbers read from the store to the caller's bounds; a repair changes only the returned
 * value and is logged, never written back.
 */
#include "engine/prefs/stored_numbers.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/binding.h"
#include "engine/runtime.h"

namespace kinwell::engine {
namespace {
void Warn(const std::string& key, const std::string& stored, const std::string& repaired) {
  if (auto* rt = Runtime::TryCurrent(); rt && rt->log)
    rt->log->Warning(
        fmt::format("Stored number \"{}\" is out of range: {}; read as {}", key, stored, repaired));
}
}  // namespace

int32_t GetIntInRange(const PrefStore& p, const std::string& key, int32_t def, int32_t lo,
                      int32_t hi) {
  const int32_t v = p.GetInt(key, def);
  if (v >= lo && v <= hi) return v;
  const int32_t r = v < lo ? lo : hi;
  Warn(key, std::to_string(v), std::to_string(r));
  return r;
}

float GetFloatInRange(const PrefStore& p, const std::string& key, float def, float lo, float hi) {
  const float v = p.GetFloat(key, def);
  if (v >= lo && v <= hi) return v;
  // NaN fails both comparisons above and is caught before the bounds, where it would come out as
  // hi; def is returned unclamped.
  const float r = !std::isfinite(v) ? def : v < lo ? lo : hi;
  Warn(key, FloatText(v, true), FloatText(r, true));
  return r;
}

int32_t SaturatingInt(double v) {
  if (std::isnan(v)) return 0;
  // Casting an out-of-range double is undefined, so both ends are settled first; -3.9 passes them
  // and truncates to -3.
  if (v >= static_cast<double>(kIntMax)) return kIntMax;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace kinwell::engine
