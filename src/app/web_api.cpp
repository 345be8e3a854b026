/*
 * Holds two replaceable callbacks, one that lists notifications and one that prepares an opening
 * from a notification, and forwards calls to them. Until a callback is set, the list is an empty
 * array and the opening returns a refusal text.
 */
#include "app/web_api.h"

namespace kinwell::app {
namespace {
// A function-local static is built on first use, so a setter called during static initialization
// still finds it ready.
NotificationListProvider& Provider() {
  static NotificationListProvider p;
  return p;
}
NotificationOpener& Opener() {
  static NotificationOpener p;
  return p;
}
}  // namespace

void SetNotificationListProvider(NotificationListProvider p) { Provider() = std::move(p); }
nlohmann::json NotificationList(Session& s) {
  return Provider() ? Provider()(s) : nlohmann::json::array();
}
void SetNotificationOpener(NotificationOpener p) { Opener() = std::move(p); }
bool HasNotificationOpener() { return static_cast<bool>(Opener()); }
std::string PrepareOpenFromNotification(Session& s, int64_t id) {
  return Opener() ? Opener()(s, id) : "opening the app from a notification is not available";
}

}  // namespace kinwell::app
