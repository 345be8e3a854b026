#pragma once
// One run of the app with its data directory: the engine services, the stand-ins, and
// the scene while the app is open. Used by `kinwell serve`, `kinwell script` and tests.
#include <functional>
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

class GameContext;

namespace kinwell::app {
namespace backup {
class DailyBackups;
}

struct SessionOptions {
  std::string dataDir;    // empty: $XDG_DATA_HOME/kinwell or ~/.local/share/kinwell
  std::string cloudDir;   // empty: <data>/cloud
  std::string layoutDir;  // empty: found next to the program
  bool virtualClock = false;
  std::optional<engine::DateTime> clockStart;  // virtual clock's start; default: real now
  std::optional<uint64_t> seed;
  bool logToStderr = true;
  uint64_t logMaxKiB = engine::Logger::kDefaultMaxBytes / 1024;
  int logKeep = engine::Logger::kDefaultKeep;
  // Headless runs wait for worker threads before each frame so that runs repeat exactly.
  bool waitForWorkers = false;
  std::string backupDir;  // daily copies of the store; empty: <data>/backups
  int backupKeep = 7;     // 0: no daily copies
};

// The default data directory for this user.
std::string DefaultDataDir();
// The preference store's file in a data directory.
std::string StoreFileIn(const std::string& dataDir);
// Only this account may read what the app keeps: sets the process's umask to 077, makes the
// directory 0700 (created when missing) and takes the group's and others' rights off what is
// already in it. Returns a warning for the person when it had to tighten anything, else "".
// Throws StartupError when the directory cannot be made.
std::string ProtectDataDir(const std::string& dir);

// Thrown when the session cannot start (store, layout, or the data directory is in use by
// another app); main prints it and exits 1.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// <data>/kinwell.lock: one app (or one export/import) per data directory at a time. Throws
// StartupError naming the holder's pid when another kinwell has it.
class DataDirLock {
 public:
  DataDirLock() = default;
  explicit DataDirLock(const std::string& dir) { Acquire(dir); }
  ~DataDirLock();
  void Acquire(const std::string& dir);
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

 private:
  int fd_ = -1;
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
  // Launches so far, however they came (a restart, a reload after a failure).
  uint64_t Launches() const { return launches_; }

  // One frame of `dt` seconds; the virtual clock moves with it.
  void Frame(double dt);
  // Frames of 1/60 s until `seconds` of game time have passed.
  void Advance(double seconds);
  // How a user action ended. `ran` is false when it never started (the store was locked).
  struct Outcome {
    bool ok = true;
    bool ran = true;
    std::string message;  // for the user: "Something went wrong; nothing was saved."
  };
  // Runs `fn` as one user action named `name`: its writes land as one transaction. When it
  // throws or its commit fails, none of them land, the error is logged with the name, and
  // the open app is reloaded from the store (after the frame when one is running), so what
  // is shown is what is stored. Inside another action the outermost one decides. `eager`
  // takes the store's write lock before `fn` runs. A BindingError (arguments refused) is
  // rethrown after the rollback.
  Outcome Act(const std::string& name, const std::function<void()>& fn, bool eager = false);
  Outcome Act(const std::function<void()>& fn) { return Act("action", fn); }
  // How long a user action waits, off the frame, for a store another program holds.
  static constexpr double kLockWait = 2.0;
  // Act with `eager`, waiting up to `wait` seconds (this thread blocks; no frame runs) while
  // the store is locked; an action that never ran is logged and reported as failed.
  Outcome ActWhenWritable(const std::string& name, const std::function<void()>& fn,
                          double wait = kLockWait);
  // Messages of failed actions since the last call (the script prints them, the page shows
  // the last one).
  std::vector<std::string> TakeFailures();
  // Failed actions so far; the page shows a message when it grows.
  uint64_t FailureCount() const { return failureCount_; }
  const std::string& LastFailure() const { return lastFailure_; }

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
  std::string StorePath() const;
  // With the app closed: closes the store, runs `swap` on its files (a restore of a copy)
  // and opens the store again. What `swap` gave; refused while the app is open. A store that
  // cannot be opened again throws StartupError.
  engine::Result<> SwapStore(const std::function<engine::Result<>()>& swap);
  std::vector<std::unique_ptr<services::Service>>& Services() { return services_; }
  services::Service* FindService(const std::string& name);

 private:
  SessionOptions options_;
  // <data>/kinwell.lock, held while the session lives; declared first so it goes last.
  DataDirLock lock_;
  engine::Logger log_;
  std::unique_ptr<engine::Clock> clock_;
  engine::VirtualClock* virtual_ = nullptr;
  engine::Random random_;
  engine::SoundPlayer sound_;
  std::unique_ptr<engine::FrameLoop> loop_;
  std::unique_ptr<engine::PrefStore> prefs_;
  engine::LayoutFiles layout_;
  std::vector<std::unique_ptr<services::Service>> services_;
  std::unique_ptr<backup::DailyBackups> backups_;
  std::unique_ptr<engine::Scene> scene_;
  // The level model, curve and notifications manager the app's rules work with, installed
  // while the app is open.
  std::unique_ptr<GameContext> game_;
  engine::Runtime rt_;
  engine::Runtime* previous_ = nullptr;

  void Failed(const std::string& name, const engine::Result<>& result);
  void Report(const std::string& message);
  void Reload();
  uint64_t launches_ = 0;
  bool launching_ = false;
  bool closing_ = false;
  bool ticking_ = false;
  bool reloadPending_ = false;
  std::vector<std::string> failures_;
  uint64_t failureCount_ = 0;
  std::string lastFailure_;
};

}  // namespace kinwell::app
