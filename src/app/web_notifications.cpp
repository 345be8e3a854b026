// The web page's notification panel: the shade's delivered notifications, newest first, and
// opening the app from one of them.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/session.h"
#include "app/web_api.h"
#include "services/notifications/NotificationScheduler.h"

namespace kinwell::app {
namespace {
using services::NotificationScheduler;

// Null both when no such service is found and when it is of another type, so callers need one test
// for either case.
NotificationScheduler* SchedulerIn(Session& s) {
  return dynamic_cast<NotificationScheduler*>(s.FindService(NotificationScheduler::kName));
}

}  // namespace

nlohmann::json NotificationList(Session& s) {
  nlohmann::json list = nlohmann::json::array();
  auto* scheduler = SchedulerIn(s);
  // Without a scheduler the panel gets an empty array, not an error.
  if (!scheduler) return list;
  // Opened before the scheduler is used and kept until the return, so the ToStored calls below run
  // inside it too.
  engine::RuntimeScope scope(&s.Runtime());
  auto delivered = scheduler->Delivered();
  // Sorted by order of delivery, not by the fireTime shown to the user.
  std::sort(delivered.begin(), delivered.end(),
            [](const auto& a, const auto& b) { return a.deliveredOrder > b.deliveredOrder; });
  for (const auto& n : delivered)
    list.push_back({{"id", n.id},
                    {"title", n.content.title},
                    {"text", n.content.text},
                    {"time", n.content.fireTime.ToStored()}});
  return list;
}

engine::Result<> PrepareOpenFromNotification(Session& s, int64_t id) {
  auto* scheduler = SchedulerIn(s);
  // Here a missing scheduler is a failure, unlike in NotificationList, because the requested
  // opening can't take place.
  if (!scheduler) return engine::Fail("no notification scheduler");
  engine::RuntimeScope scope(&s.Runtime());
  return scheduler->OpenFrom(std::to_string(id));
}

}  // namespace kinwell::app
