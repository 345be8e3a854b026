/*
 * Fills the engine's class registry with the engine's own classes and those of each app layer,
 * once per process.
 */
#include "app/classes.h"

#include <mutex>

#include "achievements/AchievementsClasses.h"
#include "analytics/AnalyticsClasses.h"
#include "cloud/CloudClasses.h"
#include "core/CoreClasses.h"
#include "engine/binding.h"
#include "engine/classes.h"
#include "game/GameClasses.h"
#include "notifications/NotificationsClasses.h"
#include "ui/UiClasses.h"

namespace kinwell::app {

void RegisterAllClasses() {
  static std::once_flag once;
  // Callers that arrive during the first run wait until it ends; if it throws, the next call runs
  // the whole list again.
  std::call_once(once, [] {
    auto& registry = engine::ClassRegistry::Get();
    engine::RegisterEngineClasses(registry);
    RegisterGameClasses(registry);
    RegisterAchievementsClasses(registry);
    RegisterNotificationsClasses(registry);
    RegisterCloudClasses(registry);
    RegisterAnalyticsClasses(registry);
    RegisterUiClasses(registry);
    RegisterCoreClasses(registry);
  });
}

}  // namespace kinwell::app
