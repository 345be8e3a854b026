#pragma once
// One run of the app with its data directory: the engine services, the stand-ins, and
// the scene while the app is open. Used by `kinwell serve`, `kinwell script` and tests.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/layout.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "services/service.h"

namespace kinwell::app {

struct SessionOptions {
  std::string dataDir;   // empty: $XDG_DATA_HOME/kinwell or ~/.local/share/kinwell
  std::string cloudDir;  // empty: <data>/cloud
  std::string layoutDir; // empty: found next to the program
  bool virtualClock = false;
  std::optional<engine::DateTime> clockStart;  // virtual clock's start; default: real now
  std::optional<uint64_t> seed;
  bool logToStderr = true;
  uint64_t logMaxKiB = engine::Logger::kDefaultMaxBytes / 1024;
  int logKeep = engine::Logger::kDefaultKeep;
  // Headless runs wait for worker threads before each frame so that runs repeat exactly.
  bool waitForWorkers = false;
};

// The default data directory for this user.
std::string DefaultDataDir();

// Thrown when the session cannot start (store or layout); main prints it and exits 1.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the app: the scene's objects are made, their creation handlers run in layout
  // order, then their first-frame handlers, then one frame. Throws LayoutError.
  void Launch();
  // Closes the app: routines and delayed actions drop, objects are destroyed.
  void Quit();
  bool IsOpen() const { return scene_ != nullptr; }

  // One frame of `dt` seconds; the virtual clock moves with it.
  void Frame(double dt);
  // Frames of 1/60 s until `seconds` of game time have passed.
  void Advance(double seconds);
  // Runs `fn` as one user action: its writes land as one transaction.
  template <typename F>
  void Act(F&& fn) {
    engine::RuntimeScope scope(&rt_);
    engine::PrefsAction action(rt_.prefs);
    fn();
  }

  engine::Runtime& Runtime() { return rt_; }
  engine::Scene* Scene() { return scene_.get(); }
  engine::Clock& Clock() { return *clock_; }
  engine::VirtualClock* Virtual() { return virtual_; }
  engine::FrameLoop& Loop() { return *loop_; }
  engine::Logger& Logger() { return log_; }
  engine::SoundPlayer& Sound() { return sound_; }
  engine::PrefStore& Prefs() { return *prefs_; }
  const engine::LayoutFiles& Layout() const { return layout_; }
  const std::string& DataDir() const { return options_.dataDir; }
  const std::string& CloudDir() const { return options_.cloudDir; }
  std::vector<std::unique_ptr<services::Service>>& Services() { return services_; }
  services::Service* FindService(const std::string& name);

 private:
  SessionOptions options_;
  engine::Logger log_;
  std::unique_ptr<engine::Clock> clock_;
  engine::VirtualClock* virtual_ = nullptr;
  engine::Random random_;
  engine::SoundPlayer sound_;
  std::unique_ptr<engine::FrameLoop> loop_;
  std::unique_ptr<engine::PrefStore> prefs_;
  engine::LayoutFiles layout_;
  std::vector<std::unique_ptr<services::Service>> services_;
  std::unique_ptr<engine::Scene> scene_;
  engine::Runtime rt_;
  engine::Runtime* previous_ = nullptr;
};

}  // namespace kinwell::app
