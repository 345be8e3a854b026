/*
 * Serves the current prefs and hugs as a JSON download, and takes an uploaded file either to
 * describe it or to run the app on it. The first bytes of an upload choose its path: a SQLite
 * store is written to a temporary file and checked as a copy, anything else is parsed as a backup
 * document. Building the download and replacing data go through the hooks, whose empty answer
 * becomes a 503, while checks run in the request itself. Both kinds are checked before the app is
 * relaunched for them.
 */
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

// The JSON replies of these routes pass through here, which gives them the no-store header; the
// download sets that header itself.
void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(engine::DumpJson(body), "application/json");
}

// A file that is no backup is a bad request; one larger than a backup may be, too large.
void Refused(httplib::Response& res, const engine::Failure& problem) {
  Answer(res, problem.kind == backup::kTooLarge ? 413 : 400,
         json{{"error", "This file cannot be restored: " + problem.message}});
}

// A daily copy (or a safety copy) is a store file, not a backup document.
bool IsStoreFile(const std::string& body) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL, the file's first 16 bytes
  // The explicit length makes the NUL count in the comparison. A body shorter than 16 bytes fails
  // the size test and goes on to be parsed as a document.
  return body.size() >= sizeof kMagic && body.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
}

// The uploaded copy as a file of its own beside the store, removed when this goes.
class Upload {
 public:
  // An empty `path` after construction means the write failed and `error` says why; callers must
  // test it before using the file. The atomic counter keeps simultaneous requests on different
  // names: the first upload for a store "s" is "s.upload-1", the second "s.upload-2".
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
    // The routes hand CheckCopy the ".checked" name, and SQLite can leave "-wal" and "-shm" files
    // beside a database, so these go as well. With `ec`, a file that cannot be removed does not
    // throw out of the destructor.
    for (const char* suffix : {"", ".checked", ".checked-wal", ".checked-shm"})
      std::filesystem::remove(path + suffix, ec);
  }
  // A copy would delete the same files when it went, while the other object might still need them.
  Upload(const Upload&) = delete;
  Upload& operator=(const Upload&) = delete;
  std::string path;
  std::string error;
};

}  // namespace

void InstallBackupRoutes(httplib::Server& server, Session& session, BackupRoutesHooks hooks) {
  server.Get("/api/backup", [&session, hooks](const httplib::Request&, httplib::Response& res) {
    std::string date;
    // One clock reading gives both the document's time and the date in the file name, so the two
    // agree even around midnight.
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
    if (IsStoreFile(req.body)) {
      Upload upload(session.StorePath(), req.body);
      if (upload.path.empty())
        return Answer(res, 500, json{{"error", "Could not read the copy: " + upload.error}});
      const auto summary = backup::CheckCopy(upload.path, upload.path + ".checked");
      if (!summary)
        return Answer(res, 400,
                      json{{"error", "This file cannot be restored: " + summary.error()}});
      // The same keys as the reply for a parsed document below, so the page can read either kind
      // alike.
      return Answer(res, 200,
                    json{{"ok", true}, {"prefs", summary->prefs}, {"hugs", summary->hugs}});
    }
    auto contents = backup::Parse(req.body);
    if (!contents) return Refused(res, contents.failure());
    Answer(res, 200,
           json{{"ok", true}, {"prefs", contents->prefs.size()}, {"hugs", contents->hugs.size()}});
  });

  server.Post(
      "/api/restore", [&session, hooks](const httplib::Request& req, httplib::Response& res) {
        if (IsStoreFile(req.body)) {
          Upload upload(session.StorePath(), req.body);
          if (upload.path.empty())
            return Answer(res, 500, json{{"error", "Could not read the copy: " + upload.error}});
          // A bad copy is refused before the app is closed for it.
          if (auto checked = backup::CheckCopy(upload.path, upload.path + ".checked"); !checked)
            return Answer(res, 400,
                          json{{"error", "This file cannot be restored: " + checked.error()}});
          // Tells a copy that RestoreCopy turned down (400) from a failure elsewhere in the swap
          // (500); both arrive as a failed result.
          bool refused = false;
          // Three layers: `relaunch` runs the swap, SwapStore runs the inner step, and RestoreCopy
          // puts the file in place. `upload` lives until the handler returns, so its file is still
          // there when the swap reads it.
          auto swapped = hooks.relaunch([&]() -> engine::Result<> {
            return session.SwapStore([&]() -> engine::Result<> {
              auto restored =
                  backup::RestoreCopy(upload.path, session.StorePath(), session.Clock().Now());
              if (restored) return {};
              refused = true;
              return engine::Fail("This file cannot be restored: " + restored.error() +
                                  "; nothing was changed.");
            });
          });
          if (!swapped) return Answer(res, 503, json{{"error", "the app did not answer"}});
          if (!*swapped) return Answer(res, refused ? 400 : 500, json{{"error", swapped->error()}});
          return Answer(res, 200, json{{"ok", true}});
        }
        auto contents = backup::Parse(req.body);
        if (!contents) return Refused(res, contents.failure());
        // `contents` is moved from inside, so this step can run only once. Old kept stores are
        // pruned only after Restore succeeds; a failed restore returns before any is removed.
        auto restored = hooks.relaunch([&]() -> engine::Result<> {
          const std::string store = session.StorePath();
          const auto r = backup::Restore(session.Prefs(), std::move(*contents), store,
                                         backup::KeptStoreName(store, session.Clock().Now()));
          if (!r) return engine::Fail("Could not restore: " + r.error() + "; nothing was changed.");
          backup::PruneKeptStores(store, session.Clock().Now());
          return {};
        });
        if (!restored) return Answer(res, 503, json{{"error", "the app did not answer"}});
        if (!*restored) return Answer(res, 500, json{{"error", restored->error()}});
        Answer(res, 200, json{{"ok", true}});
      });
}

}  // namespace kinwell::app
