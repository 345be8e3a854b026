#pragma once
// What the web UI asks of the app beside its taps: the side panel's notifications and
// reopening from one, and the browser's Back.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/session.h"
#include "engine/object.h"

namespace kinwell::app {

// The delivered notifications the side panel lists, newest first: a JSON array of objects
// with "id", "title", "text" and "time". Runs on the main thread.
nlohmann::json NotificationList(Session& s);

// Opening the app from a delivered notification (the user tapped it in the side panel):
// records which notification opens it, for the caller's close and launch. Refused with why
// it cannot.
engine::Result<> PrepareOpenFromNotification(Session& s, int64_t id);

// The browser's Back: closes the sheet or panel on top (`seenOnTop`, the one the page draws
// on top, when it is shown; else the last shown in the scene) by a tap on what closes it: its
// close control, the popup itself while it counts, or the main button for a screen over the
// main one. On the main screen nothing is closed. Runs on the main thread, inside an action.
struct BackResult {
  bool closed = false;
  std::string refused;       // why no tap was taken, when one was tried
  bool unreachable = false;  // refused as a tap no person could make now (the screen moves)
};
BackResult GoBack(engine::Scene& scene, std::optional<uint64_t> seenOnTop);

}  // namespace kinwell::app
