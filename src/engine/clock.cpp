/*
 * Reads the system time as a local DateTime with microseconds, and checks a proposed step without
 * moving any clock.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace kinwell::engine {

DateTime RealClock::Now() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The calendar fields stop at whole seconds; the remainder is added as ticks, 250'000
  // microseconds becoming 2'500'000.
  const auto sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec) +
         TimeSpan(sub * 10);
}

Result<> CheckClockStep(DateTime from, double seconds) {
  // NaN compares false with everything, so the range tests alone would accept it.
  if (!std::isfinite(seconds) || seconds < 0)
    return Fail("a step must be a finite number of seconds, 0 or more");
  const DateTime last(9999, 12, 31, 23, 59, 59);
  if (seconds > (last - from).TotalSeconds())
    return Fail("the step goes past the last date (12/31/9999)");
  return {};
}

}  // namespace kinwell::engine
