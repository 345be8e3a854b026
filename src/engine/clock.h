#pragma once
#include <atomic>
#include <string>

#include "engine/result.h"
#include "engine/time.h"

namespace kinwell::engine {

// The local wall clock the app reads as "now".
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
  // Moves the wall clock with game time; only a virtual clock follows it.
  virtual void Advance(TimeSpan) {}
};

class RealClock final : public Clock {
 public:
  DateTime Now() const override;
};

// Starts at a given instant and moves only when told to.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(DateTime start) : ticks_(start.Ticks()) {}
  DateTime Now() const override { return DateTime(ticks_.load()); }
  void Set(DateTime t) { ticks_.store(t.Ticks()); }
  void Advance(TimeSpan s) override { ticks_.fetch_add(s.Ticks()); }

 private:
  std::atomic<int64_t> ticks_;
};

// Whether the clock can move `seconds` forward from `from`, refused with why: a step is a
// finite number, 0 or more, that keeps the clock within the calendar (to 12/31/9999).
Result<> CheckClockStep(DateTime from, double seconds);

}  // namespace kinwell::engine
