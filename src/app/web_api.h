#pragma once
// Hooks of the web UI's side panel that other parts of the app fill in.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/session.h"

namespace kinwell::app {

// The delivered notifications the side panel lists: a JSON array of objects, each with at
// least "id", "title" and "text". Runs on the main thread. Default: an empty list.
using NotificationListProvider = std::function<nlohmann::json(Session&)>;
void SetNotificationListProvider(NotificationListProvider p);
nlohmann::json NotificationList(Session& s);

// Opens the app from a delivered notification (the user tapped it in the side panel): the
// app is closed, `prepare` runs (it records which notification opened it), and the app opens
// again. Returns an empty text, or why it cannot. Default: refused.
using NotificationOpener = std::function<std::string(Session&, int64_t id)>;
void SetNotificationOpener(NotificationOpener p);
std::string PrepareOpenFromNotification(Session& s, int64_t id);
bool HasNotificationOpener();

}  // namespace kinwell::app
