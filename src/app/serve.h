#pragma once
#include <string>
#include <vector>

#include "app/session.h"
#include "app/visits.h"

namespace kinwell::app {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string webDir;                   // empty: found next to the program
  bool lan = false;                     // other machines may reach the app once paired
  std::vector<std::string> localPeers;  // peers that count as this machine; empty: loopback
  bool desktopNotifications = true;     // through notify-send when a session bus is there
  // No page visible for this long (app clock), then one shown: the app starts again. 0: off.
  engine::TimeSpan awayAfter = kDefaultAwayAfter;
};

// Runs the app on the real clock until SIGINT or SIGTERM; returns the exit status.
int Serve(Session& session, const ServeOptions& options);

}  // namespace kinwell::app
