#include "app/session.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "achievements/AchievementsCatalogue.h"

#include "analytics/firebase/RemoteConfig.h"
#include "engine/workers.h"
#include "progression/EndorphinsCurve.h"

namespace kinwell::app {
namespace fs = std::filesystem;

namespace {
std::string SettingsFile(const engine::LayoutFiles& layout) {
  return (fs::path(layout.dir) / "settings.json").string();
}
}  // namespace

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "kinwell").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / ".local/share/kinwell").string();
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  if (options_.cloudDir.empty()) options_.cloudDir = (fs::path(options_.dataDir) / "cloud").string();
  for (const auto& dir : {options_.dataDir, options_.cloudDir}) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw StartupError(fmt::format("cannot create directory {}: {}", dir, ec.message()));
  }
  log_.SetStderr(options_.logToStderr);
  log_.SetRotation(options_.logMaxKiB * 1024, options_.logKeep);
  log_.OpenFile((fs::path(options_.dataDir) / "kinwell.log").string());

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
    prefs_ = engine::OpenSqlitePrefStore((fs::path(options_.dataDir) / "prefs.sqlite3").string());
  } catch (const engine::PrefsOpenError& e) {
    engine::Runtime::Install(previous_);
    throw StartupError(e.what());
  }
  rt_.prefs = prefs_.get();

  try {
    layout_ = engine::LoadLayout(engine::FindAssetDir(options_.layoutDir, "KINWELL_LAYOUT", "layout"));
    engine::SettingBool(layout_, "useLogs");
    engine::SettingBool(layout_, "allowFloatingText");
    if (!layout_.settings.contains(EndorphinsCurve::strSettingsKey))
      throw engine::LayoutError(fmt::format("{}: {}: missing", SettingsFile(layout_),
                                            EndorphinsCurve::strSettingsKey));
    try {
      EndorphinsCurve::PointsFromJson(layout_.settings[EndorphinsCurve::strSettingsKey]);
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
  engine::RuntimeScope scope(&rt_);
  if (IsOpen()) Quit();
  services_.clear();
  services::SetCurrentServices(nullptr);
  prefs_.reset();
  engine::Runtime::Install(previous_ == &rt_ ? nullptr : previous_);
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
  for (auto& s : services_) s->OnLaunch();
  Act([&] { scene_->AwakeAll(); });
  Act([&] { scene_->StartAll(); });
  Frame(kFrame);
}

void Session::Quit() {
  engine::RuntimeScope scope(&rt_);
  if (!scene_) return;
  {
    engine::PrefsAction action(rt_.prefs);
    scene_->Clear();
  }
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
  engine::PrefsAction action(rt_.prefs);
  if (virtual_) virtual_->Advance(engine::TimeSpan::FromSeconds(dt));
  loop_->Tick(dt);
}

void Session::Advance(double seconds) {
  const long frames = std::lround(std::ceil(seconds / kFrame - 1e-6));
  for (long i = 0; i < frames; ++i) Frame(kFrame);
}

}  // namespace kinwell::app
