#include "app/session.h"

#include "app/backup.h"

#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "achievements/AchievementsCatalogue.h"

#include "analytics/firebase/RemoteConfig.h"
#include "app/classes.h"
#include "app/main_executor.h"
#include "engine/action_end.h"
#include "engine/workers.h"
#include "game/GameContext.h"
#include "game/Install.h"
#include "game/LevelProgress.h"
#include "notifications/NotificationsManager.h"
#include "progression/EndorphinsCurve.h"

namespace kinwell::app {
namespace fs = std::filesystem;

namespace {
std::string SettingsFile(const engine::LayoutFiles& layout) {
  return (fs::path(layout.dir) / "settings.json").string();
}

// One app per data directory: two would overwrite each other's store. The lock is an
// advisory flock on <data>/kinwell.lock holding the owner's pid; it goes with the process,
// so a crash never leaves the directory locked.
int LockDataDir(const std::string& dir) {
  const std::string path = (fs::path(dir) / "kinwell.lock").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw StartupError(fmt::format("cannot open the lock file {}: {}", path, std::strerror(errno)));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (err != EWOULDBLOCK)
      throw StartupError(
          fmt::format("cannot lock the data directory {}: {}", dir, std::strerror(err)));
    std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    throw StartupError(fmt::format("the data directory {} is in use by another kinwell (pid {})",
                                   fs::absolute(dir).string(), pid.empty() ? "unknown" : pid));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the pid; a second app then names the holder "unknown".
  }
  return fd;
}

}  // namespace

std::string ProtectDataDir(const std::string& dir) {
  // Every file the app makes (the store and its -wal and -shm, the copies, the stand-ins'
  // files, the log) is then the owner's alone, whichever part of it makes the file.
  ::umask(077);
  std::error_code ec;
  const bool existed = fs::exists(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) throw StartupError(fmt::format("cannot create directory {}: {}", dir, ec.message()));
  constexpr auto kOthers = fs::perms::group_all | fs::perms::others_all;
  const fs::perms was = fs::status(dir, ec).permissions();
  if (ec) return "";
  const bool open = (was & kOthers) != fs::perms::none;
  if (open) fs::permissions(dir, kOthers, fs::perm_options::remove, ec);
  // What an earlier version left readable inside; links are not followed out of it.
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec || fs::is_symlink(st)) continue;
    if ((st.permissions() & kOthers) == fs::perms::none) continue;
    std::error_code chmod;
    fs::permissions(it->path(), kOthers, fs::perm_options::remove, chmod);
  }
  // Behind a closed directory loose files were out of reach: only an open one is news.
  if (!existed || !open) return "";
  return fmt::format(
      "the data directory {} could be read by other accounts (mode {:04o}); it and the files in it "
      "are now this account's only",
      dir, static_cast<unsigned>(was) & 0777);
}

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "kinwell").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / ".local/share/kinwell").string();
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
  RegisterAllClasses();
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  if (options_.cloudDir.empty())
    options_.cloudDir = (fs::path(options_.dataDir) / "cloud").string();
  const std::string tightened = ProtectDataDir(options_.dataDir);
  for (const auto& dir : {options_.dataDir, options_.cloudDir}) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw StartupError(fmt::format("cannot create directory {}: {}", dir, ec.message()));
  }
  lock_.Acquire(options_.dataDir);
  log_.SetStderr(options_.logToStderr);
  log_.SetRotation(options_.logMaxKiB * 1024, options_.logKeep);
  log_.OpenFile((fs::path(options_.dataDir) / "kinwell.log").string());
  if (!tightened.empty()) {
    log_.Warning(tightened);
    // Also where a person running the app sees it, when the log is not shown there.
    if (!options_.logToStderr) fmt::print(stderr, "kinwell: {}\n", tightened);
  }

  if (options_.virtualClock) {
    auto vc = std::make_unique<engine::VirtualClock>(
        options_.clockStart.value_or(engine::RealClock().Now()));
    virtual_ = vc.get();
    clock_ = std::move(vc);
  } else {
    clock_ = std::make_unique<engine::RealClock>();
  }
  if (options_.seed) random_.Seed(*options_.seed);
  loop_ = std::make_unique<engine::FrameLoop>();

  rt_.clock = clock_.get();
  rt_.log = &log_;
  rt_.random = &random_;
  rt_.sound = &sound_;
  rt_.loop = loop_.get();
  rt_.dataDir = options_.dataDir;
  previous_ = engine::Runtime::TryCurrent();
  engine::Runtime::Install(&rt_);

  try {
    prefs_ = engine::OpenSqlitePrefStore(StorePath(), engine::LogAtClose::Keep);
  } catch (const engine::PrefsOpenError& e) {
    engine::Runtime::Install(previous_);
    throw StartupError(e.what());
  }
  rt_.prefs = prefs_.get();
  if (options_.backupKeep > 0) {
    backups_ = std::make_unique<backup::DailyBackups>(
        StorePath(),
        options_.backupDir.empty() ? (fs::path(options_.dataDir) / "backups").string()
                                   : options_.backupDir,
        options_.backupKeep, &log_);
  }

  try {
    layout_ =
        engine::LoadLayout(engine::FindAssetDir(options_.layoutDir, "KINWELL_LAYOUT", "layout"));
    engine::SettingBool(layout_, "useLogs");
    engine::SettingBool(layout_, "allowFloatingText");
    if (!layout_.settings.contains(EndorphinsCurve::strSettingsKey))
      throw engine::LayoutError(
          fmt::format("{}: {}: missing", SettingsFile(layout_), EndorphinsCurve::strSettingsKey));
    game_ = std::make_unique<GameContext>();
    try {
      game_->curve = EndorphinsCurve(
          EndorphinsCurve::PointsFromJson(layout_.settings[EndorphinsCurve::strSettingsKey]));
    } catch (const std::invalid_argument& e) {
      throw engine::LayoutError(fmt::format("{}: {}: {}", SettingsFile(layout_),
                                            EndorphinsCurve::strSettingsKey, e.what()));
    }
    AchievementsCatalogue::Validate(layout_);
    Tessaro::Firebase::Runtime::RemoteConfig::FromSettings(
        layout_.settings, (fs::path(layout_.dir) / "settings.json").string());
  } catch (const engine::LayoutError& e) {
    engine::Runtime::Install(previous_);
    throw StartupError(e.what());
  }
  rt_.settings = &layout_.settings;

  services_ = services::MakeServices({options_.dataDir, options_.cloudDir});
  services::SetCurrentServices(&services_);
}

Session::~Session() {
  {
    engine::RuntimeScope scope(&rt_);
    if (IsOpen()) Quit();
    backups_.reset();  // waits for a copy in flight
    services_.clear();
    services::SetCurrentServices(nullptr);
    prefs_.reset();
  }
  // Last, after the scope has put back what it found (this session's own runtime): nothing
  // may reach the runtime of a session that is gone.
  engine::Runtime::Install(previous_ == &rt_ ? nullptr : previous_);
}

void DataDirLock::Acquire(const std::string& dir) {
  if (fd_ < 0) fd_ = LockDataDir(dir);
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

services::Service* Session::FindService(const std::string& name) {
  for (auto& s : services_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

void Session::Launch() {
  engine::RuntimeScope scope(&rt_);
  services::SetCurrentServices(&services_);
  if (IsOpen()) Quit();
  auto scene = std::make_unique<engine::Scene>(*loop_);
  engine::BuildScene(layout_, *scene);  // a layout error leaves the app closed
  scene_ = std::move(scene);
  rt_.scene = scene_.get();
  // A new app builds its own level model; the layout's notifications manager is the one.
  game_->level.reset();
  const auto managers = scene_->FindAll<NotificationsManager>();
  game_->notifications = managers.empty() ? nullptr : managers.front();
  game::Install(game_.get());
  ++launches_;
  for (auto& s : services_) s->OnLaunch();
  // Every start-up handler is a step of its own: one that fails leaves nothing behind and
  // the others still run. A launch, its first frame included, reloads nothing, so a failing
  // step cannot loop.
  struct Launching {
    bool& flag;
    bool was = std::exchange(flag, true);
    ~Launching() { flag = was; }
  } launching{launching_};
  const engine::Scene::StepRunner step = [this](engine::Component& c, const char* handler,
                                                const std::function<void()>& run) {
    Act(fmt::format("start-up {}.{}", c.ClassName(), handler), run);
  };
  scene_->AwakeAll(step);
  scene_->StartAll(step);
  Frame(kFrame);
}

Session::Outcome Session::Act(const std::string& name, const std::function<void()>& fn,
                              bool eager) {
  engine::RuntimeScope scope(&rt_);
  engine::PrefStore& prefs = *prefs_;
  const bool outermost = !prefs.InAction();
  if (outermost && eager) {
    const engine::Result<> begun = prefs.BeginActionNow();
    if (!begun.ok()) return Outcome{false, false, engine::SaveFailureMessage(begun)};
  } else {
    prefs.BeginAction();
  }
  engine::ActionOpened();
  std::exception_ptr refused;
  try {
    fn();
  } catch (const engine::BindingError& e) {
    refused = std::current_exception();
    prefs.FailAction(fmt::format("{}: {}", name, e.what()));
  } catch (const std::exception& e) {
    prefs.FailAction(fmt::format("{}: {}", name, e.what()));
  } catch (...) {
    prefs.FailAction(fmt::format("{}: an unknown exception", name));
  }
  const engine::Result<> result = prefs.EndAction();
  engine::ActionClosed();                        // the stand-ins' files, once each
  if (refused) std::rethrow_exception(refused);  // arguments refused before anything ran
  if (!outermost || result.ok()) return Outcome{};
  Failed(name, result);
  return Outcome{false, true, engine::SaveFailureMessage(result)};
}

Session::Outcome Session::ActWhenWritable(const std::string& name, const std::function<void()>& fn,
                                          double wait) {
  Outcome o;
  if (!RetryWhileLocked(*prefs_, wait, [&] {
        o = Act(name, fn, true);
        return o.ran;
      })) {
    log_.Error(fmt::format("action '{}' was not run: the store stayed locked", name));
    Report(o.message);
  }
  return o;
}

void Session::Report(const std::string& message) {
  // Kept for whoever reads them next; a page that never does keeps only the latest ones.
  if (failures_.size() >= 64) failures_.erase(failures_.begin());
  failures_.push_back(message);
  lastFailure_ = message;
  ++failureCount_;
}

void Session::Failed(const std::string& name, const engine::Result<>& result) {
  log_.Error(fmt::format("action '{}' failed, nothing was saved: {}", name, result.error()));
  Report(engine::SaveFailureMessage(result));
  // The action may have changed the screens and the loaded lists before it failed: the open
  // app is made again from what the store holds.
  if (launching_ || closing_ || !IsOpen()) return;
  if (ticking_) {
    reloadPending_ = true;
  } else {
    Reload();
  }
}

void Session::Reload() {
  reloadPending_ = false;
  log_.Warning("the app is reopened from the store after a failed action");
  Quit();
  Launch();
}

std::vector<std::string> Session::TakeFailures() { return std::exchange(failures_, {}); }

void Session::Quit() {
  engine::RuntimeScope scope(&rt_);
  if (!scene_) return;
  closing_ = true;  // a failed close reloads nothing
  Act("close the app", [&] { scene_->Clear(); });
  closing_ = false;
  game_->level.reset();
  if (GameContext::Current() == game_.get()) game::Install(nullptr);
  scene_.reset();
  rt_.scene = nullptr;
  // A closed app keeps no routines, delayed actions or game time.
  loop_ = std::make_unique<engine::FrameLoop>();
  rt_.loop = loop_.get();
  for (auto& s : services_) s->OnQuit();
}

void Session::Frame(double dt) {
  engine::RuntimeScope scope(&rt_);
  if (options_.waitForWorkers) engine::WaitForWorkers();
  ticking_ = true;
  if (virtual_) virtual_->Advance(engine::TimeSpan::FromSeconds(dt));
  loop_->BeginFrame(dt);
  // Worker answers and the page's input each commit on their own, so an input learns its
  // own outcome; the rest of the frame is one more action.
  loop_->DrainPosted([this](const std::function<void()>& fn) { Act("worker answer", fn); });
  Act("frame", [&] { loop_->FinishFrame(); });
  ticking_ = false;
  if (backups_) {
    backups_->Tick(clock_->Now());
    if (std::string notice = backups_->TakeNotice(); !notice.empty()) Report(notice);
  }
  if (reloadPending_) Reload();
}

engine::Result<> Session::SwapStore(const std::function<engine::Result<>()>& swap) {
  engine::RuntimeScope scope(&rt_);
  if (IsOpen()) return engine::Fail("the app is open");
  if (backups_) backups_->Wait();  // a daily copy reads the store
  rt_.prefs = nullptr;
  prefs_.reset();
  engine::Result<> swapped = swap();
  try {
    prefs_ = engine::OpenSqlitePrefStore(StorePath(), engine::LogAtClose::Keep);
  } catch (const engine::PrefsOpenError& e) {
    // Nothing can run without a store; the person is told what it is, as at a start.
    throw StartupError(e.what());
  }
  rt_.prefs = prefs_.get();
  return swapped;
}

std::string StoreFileIn(const std::string& dataDir) {
  return (fs::path(dataDir) / "prefs.sqlite3").string();
}

std::string Session::StorePath() const { return StoreFileIn(options_.dataDir); }

void Session::Advance(double seconds) {
  const long frames = std::lround(std::ceil(seconds / kFrame - 1e-6));
  for (long i = 0; i < frames; ++i) Frame(kFrame);
}

}  // namespace kinwell::app
