#pragma once
// Backups the user owns: everything the app keeps as one versioned JSON document
// (`kinwell export` / `kinwell import`, the profile page's back up and restore), and the
// daily copies of the store in <data>/backups.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/log.h"
#include "engine/time.h"

namespace kinwell::app::backup {

inline constexpr int kVersion = 1;
inline constexpr size_t kMaxBytes = 50u * 1024 * 1024;

struct Contents {
  std::map<std::string, engine::PrefValue> prefs;
  std::vector<engine::HugLogRow> hugs;  // oldest first
};

Contents Collect(engine::PrefStore& store);
// The document; `exportedAt` is "YYYY-MM-DD HH:MM:SS" local time.
std::string Serialize(const Contents& contents, const std::string& exportedAt);
// What a backup may hold; a document past these is refused as too large.
inline constexpr size_t kMaxPrefs = 1'000'000;
inline constexpr size_t kMaxHugs = 1'000'000;

// Checks the whole document before anything is used: on the first problem returns nothing
// and sets `problem` to one line naming it, and `tooLarge` when the document is more than a
// backup may be or hold. Reading it costs a small multiple of its size, whatever its shape.
std::optional<Contents> Parse(std::string_view text, std::string* problem,
                              bool* tooLarge = nullptr);
// What the values mean to the app: every listed task whole, counts in their ranges. One
// line naming the first problem, or nothing.
std::optional<std::string> MeaningProblem(const Contents& contents);

// Copies a store file through SQLite's backup API (a consistent picture while the app
// writes), to a temporary file first, synced, then renamed over `to`.
bool CopyStore(const std::string& from, const std::string& to, std::string* error);

// Keeps a copy of the store at `keepAs`, then replaces everything in it with `contents` in
// one transaction. Not inside an action.
engine::SaveResult Restore(engine::PrefStore& store, Contents contents,
                           const std::string& storePath, const std::string& keepAs);
// "<store>.before-import-YYYYMMDD-HHMMSS" for the given time.
std::string KeptStoreName(const std::string& storePath, const engine::DateTime& when);

// The `kinwell export` / `kinwell import` commands; print their result or one error line.
int ExportCommand(const std::string& dataDir, const std::string& file);
int ImportCommand(const std::string& dataDir, const std::string& file);

// One copy of the store per day in a folder, the newest `keep` kept. Tick runs on the frame
// and only starts the copy; a worker makes it.
class DailyBackups {
 public:
  // A copy that fails is logged to `log` (may be null).
  DailyBackups(std::string storePath, std::string dir, int keep, engine::Logger* log = nullptr);
  ~DailyBackups();
  DailyBackups(const DailyBackups&) = delete;
  DailyBackups& operator=(const DailyBackups&) = delete;
  // `now` is the local time; a copy is started once for each new day (a frame of the same day
  // costs one comparison).
  void Tick(const engine::DateTime& now);
  // Blocks until a copy in flight is done (tests, quitting).
  void Wait();
  static std::string FileName(const std::string& date) { return "prefs-" + date + ".sqlite3"; }

 private:
  struct Job;
  std::string storePath_;
  std::string dir_;
  int keep_;
  engine::Logger* log_;
  int64_t lastDay_ = -1;
  std::shared_ptr<Job> job_;
};

}  // namespace kinwell::app::backup
