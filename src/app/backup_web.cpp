#include "app/backup_web.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/backup.h"
#include "app/session.h"
#include "engine/clock.h"
#include "engine/text.h"

namespace kinwell::app {
namespace {
using nlohmann::json;

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(engine::DumpJson(body), "application/json");
}

// A file that is no backup is a bad request; one larger than a backup may be, too large.
void Refused(httplib::Response& res, const std::string& problem, bool tooLarge) {
  Answer(res, tooLarge ? 413 : 400, json{{"error", "This file cannot be restored: " + problem}});
}

}  // namespace

void InstallBackupRoutes(httplib::Server& server, Session& session, BackupRoutesHooks hooks) {
  server.Get("/api/backup", [&session, hooks](const httplib::Request&, httplib::Response& res) {
    std::string date;
    auto doc = hooks.onMain([&] {
      const std::string now = session.Clock().Now().ToLogString();
      date = now.substr(0, 10);
      return backup::Serialize(backup::Collect(session.Prefs()), now);
    });
    if (!doc) return Answer(res, 503, json{{"error", "the app did not answer"}});
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Disposition",
                   "attachment; filename=\"kinwell-backup-" + date + ".json\"");
    res.set_content(std::move(*doc), "application/json");
  });

  server.Post("/api/restore/check", [](const httplib::Request& req, httplib::Response& res) {
    std::string problem;
    bool tooLarge = false;
    auto contents = backup::Parse(req.body, &problem, &tooLarge);
    if (!contents) return Refused(res, problem, tooLarge);
    Answer(res, 200,
           json{{"ok", true}, {"prefs", contents->prefs.size()}, {"hugs", contents->hugs.size()}});
  });

  server.Post("/api/restore", [&session, hooks](const httplib::Request& req,
                                                httplib::Response& res) {
    std::string problem;
    bool tooLarge = false;
    auto contents = backup::Parse(req.body, &problem, &tooLarge);
    if (!contents) return Refused(res, problem, tooLarge);
    auto error = hooks.relaunch([&]() -> std::string {
      const std::string store = session.StorePath();
      const auto r = backup::Restore(session.Prefs(), std::move(*contents), store,
                                     backup::KeptStoreName(store, session.Clock().Now()));
      return r.ok() ? std::string() : "Could not restore: " + r.detail + "; nothing was changed.";
    });
    if (!error) return Answer(res, 503, json{{"error", "the app did not answer"}});
    if (!error->empty()) return Answer(res, 500, json{{"error", *error}});
    Answer(res, 200, json{{"ok", true}});
  });
}

}  // namespace kinwell::app
