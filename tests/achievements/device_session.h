#pragma once
// A headless app on a virtual clock with its own data directory and a shared cloud
// directory: one device of a player whose game-services account lives in `cloud`.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/session.h"
#include "services/playgames/playgames.h"
#include "temp_dir.h"
#include "test_runtime.h"

namespace kinwell::test {

inline std::unique_ptr<app::Session> OpenDevice(const std::string& data, const std::string& cloud,
                                                engine::DateTime start = engine::DateTime(2025, 3,
                                                                                          3, 9, 0,
                                                                                          0)) {
  app::SessionOptions o;
  o.dataDir = data;
  o.cloudDir = cloud;
  o.layoutDir = std::string(KINWELL_SOURCE_DIR) + "/layout";
  o.virtualClock = true;
  o.clockStart = start;
  o.seed = 1;
  o.logToStderr = false;
  o.waitForWorkers = true;
  return std::make_unique<app::Session>(o);
}

inline services::playgames::PlayGamesService& PlayGames(app::Session& s) {
  return *dynamic_cast<services::playgames::PlayGamesService*>(s.FindService("playgames"));
}

}  // namespace kinwell::test
