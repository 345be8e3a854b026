#include "engine/clock.h"

#include <chrono>
#include <ctime>

namespace kinwell::engine {

DateTime RealClock::Now() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec) + TimeSpan(sub * 10);
}

}  // namespace kinwell::engine
