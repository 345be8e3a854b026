#pragma once
// What the web UI's side panel asks of the app: its notifications and reopening from one.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/session.h"

namespace kinwell::app {

// The delivered notifications the side panel lists, newest first: a JSON array of objects
// with "id", "title", "text" and "time". Runs on the main thread.
nlohmann::json NotificationList(Session& s);

// Opening the app from a delivered notification (the user tapped it in the side panel):
// records which notification opens it, for the caller's close and launch. Returns an empty
// text, or why it cannot.
std::string PrepareOpenFromNotification(Session& s, int64_t id);

}  // namespace kinwell::app
