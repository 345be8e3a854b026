#include "services/service.h"

#include <fmt/format.h>

#include "services/appsflyer/AppsFlyerService.h"
#include "services/facebook/FacebookService.h"
#include "services/firebase/FirebaseService.h"
#include "services/notifications/NotificationScheduler.h"
#include "services/playgames/playgames.h"

namespace kinwell::services {
namespace {
std::vector<std::unique_ptr<Service>>* g_current = nullptr;
}  // namespace

void SetCurrentServices(std::vector<std::unique_ptr<Service>>* services) { g_current = services; }
std::vector<std::unique_ptr<Service>>* CurrentServices() { return g_current; }

std::vector<std::unique_ptr<Service>> MakeServices(const ServiceContext& ctx) {
  // Every stand-in, in the order they hear of a launch and list their settings.
  std::vector<std::unique_ptr<Service>> out;
  out.push_back(std::make_unique<AppsFlyerService>(ctx));
  out.push_back(std::make_unique<FacebookService>(ctx));
  out.push_back(std::make_unique<FirebaseService>(ctx));
  out.push_back(std::make_unique<NotificationScheduler>(ctx.dataDir));
  out.push_back(std::make_unique<playgames::PlayGamesService>(ctx));
  return out;
}

std::string SettingsHelpText() {
  // Stand-ins make no files until used, so throw-away ones can list their settings.
  auto all = MakeServices({"/nonexistent/kinwell-help", "/nonexistent/kinwell-help/cloud"});
  std::string out = "\nService settings (service NAME KEY VALUE...):\n";
  for (auto& s : all)
    for (const auto& line : s->SettingsHelp()) out += fmt::format("  {} {}\n", s->Name(), line);
  return out;
}

}  // namespace kinwell::services
