#pragma once
// The page's back up and restore: GET /api/backup downloads what `kinwell export` writes;
// POST /api/restore/check reads an uploaded file and says what it holds; POST /api/restore
// checks it again and restarts the running app on it.
#include <functional>
#include <optional>
#include <string>

#include "engine/result.h"

namespace httplib {
class Server;
}

namespace kinwell::app {
class Session;

struct BackupRoutesHooks {
  // Runs on the main thread between frames; nullopt when the app did not answer.
  std::function<std::optional<std::string>(std::function<std::string()>)> onMain;
  // Quits the app, runs `swap` and launches it again, as a restart does; what `swap` gave, or
  // nullopt when the app did not answer.
  std::function<std::optional<engine::Result<>>(std::function<engine::Result<>()>)> relaunch;
};

void InstallBackupRoutes(httplib::Server& server, Session& session, BackupRoutesHooks hooks);

}  // namespace kinwell::app
