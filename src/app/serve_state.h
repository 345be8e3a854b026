#pragma once
// What the web server's routes and its frame loop share; only for serve.cpp and serve_loop.cpp.
#include <cstdint>
#include <memory>
#include <string>

#include "app/desktop_notify.h"
#include "app/http_gate.h"
#include "app/main_executor.h"
#include "app/page_feed.h"
#include "app/session.h"
#include "app/visits.h"
#include "app/web_guard.h"

namespace kinwell::app {

// What the HTTP threads share with the main thread: the way onto it, and what the routes keep
// under its lock.
struct ServeState {
  // Publishing wakes the page feed (set before the server starts).
  MainExecutor main{[this] { feed->Wake(); }};
  size_t soundCount = 0;
  int waitingScenes = 0;  // scene requests waiting for a change
  // Failed actions so far and the last one's message: the page shows it when the count grows.
  uint64_t failures = 0;
  std::string failure;
  NotificationWatcher* notifications = nullptr;  // poked when a request may have delivered some
  // Launches of the app since the server started: a restart asked for by a view that saw
  // launch N happens once, however often it is asked.
  uint64_t launch = 1;
  PageFeeds feeds;                      // which pages still have their feed (any thread)
  std::unique_ptr<VisitKeeper> visits;  // main thread only
  // Changes of the delivered notifications' list seen so far: a page asks for the list when
  // this grows.
  uint64_t notificationsMark = 0;
  PageFeed* feed = nullptr;
  // This run of the server: a page that saw another run's versions is sent the whole scene.
  std::string run;
};

// Closes and opens the app, as a user would (the side panel's restart); on the main thread
// between frames.
void RestartApp(Session& session, ServeState& sh);

// What the page feed sends a page that holds `held`; on the feed's thread.
PageFeed::Update FeedUpdate(Session& session, ServeState& sh, const PageFeed::Held& held);

// Every endpoint of the web UI, the guard's checks before them and the transfers.
void InstallRoutes(GatedServer& server, Session& session, ServeState& sh, PageFeed& feed,
                   WebGuard& guard);

}  // namespace kinwell::app
