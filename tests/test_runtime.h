#pragma once
// A complete engine runtime for tests: virtual clock, in-memory preferences, a quiet captured
// log, seeded random, recorded sounds and a frame loop, installed for the object's lifetime;
// the app's classes are registered as the program does.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/classes.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/sound.h"
#include "engine/time.h"

namespace kinwell::test {

class TestRuntime {
 public:
  // A Wednesday morning, far from any week or year boundary.
  static engine::DateTime DefaultStart() { return engine::DateTime(2024, 12, 18, 10, 0, 0); }

  explicit TestRuntime(engine::DateTime start = DefaultStart(), uint64_t seed = 1)
      : clock(start), random(seed), scope_(Wire(this)) {
    // Layouts and actions name the app's classes, as in the program.
    app::RegisterAllClasses();
  }

  TestRuntime(const TestRuntime&) = delete;
  TestRuntime& operator=(const TestRuntime&) = delete;

  void SetNow(engine::DateTime t) { clock.Set(t); }
  engine::DateTime Now() const { return clock.Now(); }

  // Log lines written since the last call, as "[info] ...", "[warn] ...", "[error] ...".
  std::vector<std::string> Logs() { return log.Drain(); }

  engine::VirtualClock clock;
  engine::MemoryPrefStore prefs;
  engine::Logger log;
  engine::Random random;
  engine::SoundPlayer sound;
  engine::FrameLoop loop;
  engine::Runtime runtime;

 private:
  static engine::Runtime* Wire(TestRuntime* self) {
    self->log.SetStderr(false);
    self->runtime.clock = &self->clock;
    self->runtime.prefs = &self->prefs;
    self->runtime.log = &self->log;
    self->runtime.random = &self->random;
    self->runtime.sound = &self->sound;
    self->runtime.loop = &self->loop;
    return &self->runtime;
  }

  engine::RuntimeScope scope_;
};

// Whether any line contains `part`.
inline bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace kinwell::test
