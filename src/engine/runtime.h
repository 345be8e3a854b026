#pragma once
// The running app's engine services, reachable from the app's static fronts.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/sound.h"

namespace kinwell::engine {

class FrameLoop;
class Scene;

struct Runtime {
  Clock* clock = nullptr;
  PrefStore* prefs = nullptr;
  Logger* log = nullptr;
  Random* random = nullptr;
  SoundPlayer* sound = nullptr;
  FrameLoop* loop = nullptr;
  Scene* scene = nullptr;                    // the open app's scene; null while the app is closed
  const nlohmann::json* settings = nullptr;  // the layout's settings
  std::string dataDir;
  // The view's aspect ratio (width / height): the phone frame of the web UI, or what a
  // script sets with `aspect`. Screens read it when they are created.
  double viewAspect = 390.0 / 844.0;

  // The installed runtime; aborts with a message when none is installed.
  static Runtime& Current();
  static Runtime* TryCurrent();
  static void Install(Runtime* rt);
};

// Installs a runtime for a scope and restores the previous one after.
class RuntimeScope {
 public:
  explicit RuntimeScope(Runtime* rt) : prev_(Runtime::TryCurrent()) { Runtime::Install(rt); }
  ~RuntimeScope() { Runtime::Install(prev_); }
  RuntimeScope(const RuntimeScope&) = delete;
  RuntimeScope& operator=(const RuntimeScope&) = delete;

 private:
  Runtime* prev_;
};

// Short forms used all over the app.
inline DateTime Now() { return Runtime::Current().clock->Now(); }
inline PrefStore& Prefs() { return *Runtime::Current().prefs; }
inline Logger& Log() { return *Runtime::Current().log; }
inline Scene* ActiveScene() {
  auto* rt = Runtime::TryCurrent();
  return rt ? rt->scene : nullptr;
}

}  // namespace kinwell::engine
