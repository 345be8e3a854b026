#include "app/backup_web.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "app/backup.h"
#include "app/session.h"
#include "engine/clock.h"
#include "engine/text.h"
#include "services/durable_file.h"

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

// A daily copy (or a safety copy) is a store file, not a backup document.
bool IsStoreFile(const std::string& body) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL, the file's first 16 bytes
  return body.size() >= sizeof kMagic && body.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
}

// The uploaded copy as a file of its own beside the store, removed when this goes.
class Upload {
 public:
  Upload(const std::string& storePath, const std::string& body) {
    static std::atomic<unsigned> next{0};
    path = fmt::format("{}.upload-{}", storePath, ++next);
    if (auto written = services::WriteFileDurably(path, body, 0600); !written) {
      error = written.error();
      path.clear();
    }
  }
  ~Upload() {
    if (path.empty()) return;
    std::error_code ec;
    for (const char* suffix : {"", ".checked", ".checked-wal", ".checked-shm"})
      std::filesystem::remove(path + suffix, ec);
  }
  Upload(const Upload&) = delete;
  Upload& operator=(const Upload&) = delete;
  std::string path;
  std::string error;
};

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

  server.Post("/api/restore/check", [&session](const httplib::Request& req,
                                               httplib::Response& res) {
    std::string problem;
    if (IsStoreFile(req.body)) {
      Upload upload(session.StorePath(), req.body);
      if (upload.path.empty())
        return Answer(res, 500, json{{"error", "Could not read the copy: " + upload.error}});
      const auto summary = backup::CheckCopy(upload.path, upload.path + ".checked", &problem);
      if (!summary)
        return Answer(res, 400, json{{"error", "This file cannot be restored: " + problem}});
      return Answer(res, 200,
                    json{{"ok", true}, {"prefs", summary->prefs}, {"hugs", summary->hugs}});
    }
    bool tooLarge = false;
    auto contents = backup::Parse(req.body, &problem, &tooLarge);
    if (!contents) return Refused(res, problem, tooLarge);
    Answer(res, 200,
           json{{"ok", true}, {"prefs", contents->prefs.size()}, {"hugs", contents->hugs.size()}});
  });

  server.Post("/api/restore", [&session, hooks](const httplib::Request& req,
                                                httplib::Response& res) {
    std::string problem;
    if (IsStoreFile(req.body)) {
      Upload upload(session.StorePath(), req.body);
      if (upload.path.empty())
        return Answer(res, 500, json{{"error", "Could not read the copy: " + upload.error}});
      // A bad copy is refused before the app is closed for it.
      if (!backup::CheckCopy(upload.path, upload.path + ".checked", &problem))
        return Answer(res, 400, json{{"error", "This file cannot be restored: " + problem}});
      bool refused = false;
      auto error = hooks.relaunch([&]() -> std::string {
        return session.SwapStore([&]() -> std::string {
          std::string kept;
          if (backup::RestoreCopy(upload.path, session.StorePath(), session.Clock().Now(), &kept,
                                  &problem))
            return "";
          refused = true;
          return "This file cannot be restored: " + problem + "; nothing was changed.";
        });
      });
      if (!error) return Answer(res, 503, json{{"error", "the app did not answer"}});
      if (!error->empty()) return Answer(res, refused ? 400 : 500, json{{"error", *error}});
      return Answer(res, 200, json{{"ok", true}});
    }
    bool tooLarge = false;
    auto contents = backup::Parse(req.body, &problem, &tooLarge);
    if (!contents) return Refused(res, problem, tooLarge);
    auto error = hooks.relaunch([&]() -> std::string {
      const std::string store = session.StorePath();
      const auto r = backup::Restore(session.Prefs(), std::move(*contents), store,
                                     backup::KeptStoreName(store, session.Clock().Now()));
      if (r.ok()) backup::PruneKeptStores(store, session.Clock().Now());
      return r.ok() ? std::string() : "Could not restore: " + r.error() + "; nothing was changed.";
    });
    if (!error) return Answer(res, 503, json{{"error", "the app did not answer"}});
    if (!error->empty()) return Answer(res, 500, json{{"error", *error}});
    Answer(res, 200, json{{"ok", true}});
  });
}

}  // namespace kinwell::app
