// The notification part of a launch (N1 to N3) against the scheduler stand-in on disk: five
// cancels and five sends, each written durably.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "core/AppManager.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "notifications/INotification.h"
#include "notifications/NotificationsManager.h"
#include "services/notifications/NotificationScheduler.h"

namespace {

// Times one launch's notification work per pass, with a hand-built runtime in place of a whole
// app. The scheduler is made once and reused, so each pass starts from what the previous one left
// in the directory.
void BM_LaunchNotifications(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kinwell-bench-notif-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  kinwell::engine::VirtualClock clock(kinwell::engine::DateTime(2025, 1, 1, 9, 0, 0));
  kinwell::engine::MemoryPrefStore prefs;
  kinwell::engine::Logger log;
  log.SetStderr(false);
  kinwell::engine::Random random(1);
  kinwell::engine::Runtime rt;
  rt.clock = &clock;
  rt.prefs = &prefs;
  rt.log = &log;
  rt.random = &random;
  // The runtime holds plain pointers to the locals above. Being declared after them, the scope is
  // destroyed first.
  kinwell::engine::RuntimeScope scope(&rt);
  std::vector<std::unique_ptr<kinwell::services::Service>> services;
  services.push_back(std::make_unique<kinwell::services::NotificationScheduler>(dir.string()));
  kinwell::services::SetCurrentServices(&services);
  // The cast holds because the scheduler just pushed is the sole element.
  auto* scheduler = static_cast<kinwell::services::NotificationScheduler*>(services[0].get());
  for (auto _ : state) {
    scheduler->OnLaunch();
    NotificationsManager manager;
    manager.SetupNotifications();
    manager.Notification->CheckNotificationReward();
    manager.ConfigureMissNotifications();
    scheduler->OnQuit();
    log.Drain();
    // Moves only the virtual clock, so successive launches see later times without any waiting.
    clock.Advance(kinwell::engine::TimeSpan(0, 1, 0, 0));
  }
  // Unregister the list before emptying it, and destroy the scheduler before its directory goes.
  kinwell::services::SetCurrentServices(nullptr);
  services.clear();
  fs::remove_all(dir);
}
BENCHMARK(BM_LaunchNotifications)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
