#pragma once
// Backups the user owns: everything the app keeps as one versioned JSON document
// (`kinwell export` / `kinwell import`, the profile page's back up and restore), and the
// daily copies of the store in <data>/backups.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/log.h"
#include "engine/time.h"

namespace kinwell::app::backup {

// Version 2 writes each logged hug as one list of its values in `kHugColumns` order (version 1,
// still read, wrote an object of named fields per hug: three times the bytes).
inline constexpr int kVersion = 2;
inline constexpr size_t kMaxBytes = 128u * 1024 * 1024;
inline constexpr const char* kHugColumns[] = {"id",       "at",           "taskId", "kind",
                                              "parentId", "relationship", "label",  "avatar"};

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

// The kinds of failure a caller tells apart (Failure::kind).
inline constexpr int kTooLarge = 1;  // more than a backup may be or hold
inline constexpr int kDamaged = 2;   // a store whose pages are damaged

// Checks the whole document before anything is used: refused on the first problem with one
// line naming it, of kind kTooLarge when the document is more than a backup may be or hold.
// Reading it costs a small multiple of its size, whatever its shape.
engine::Result<Contents> Parse(std::string_view text);
// What the values mean to the app: every listed task whole, counts in their ranges. Refused
// with one line naming the first problem.
engine::Result<> CheckMeaning(const Contents& contents);

// Copies a store file through SQLite's backup API (a consistent picture while the app
// writes), to a temporary file first, synced, then renamed over `to`. With `check` the copy
// is checked first (quick_check): a damaged one is not kept, and is refused with what was
// found, of kind kDamaged.
engine::Result<> CopyStore(const std::string& from, const std::string& to, bool check = false);

// Keeps a copy of the store at `keepAs`, then replaces everything in it with `contents` in
// one transaction. Not inside an action. Restores of a process run one at a time.
engine::Result<> Restore(engine::PrefStore& store, Contents contents, const std::string& storePath,
                         const std::string& keepAs);
// "<store>.before-KIND-YYYYMMDD-HHMMSS" for the given time, with "-2", "-3"... when that name
// is taken, so that two restores in one second each keep their own.
std::string KeptStoreName(const std::string& storePath, const engine::DateTime& when,
                          const char* kind = "import");
// Removes the oldest of those copies beside the store, keeping the last `keepLast` and every
// one younger than `keepDays` at `now`; returns how many went.
int PruneKeptStores(const std::string& storePath, const engine::DateTime& now, size_t keepLast = 5,
                    int keepDays = 7);

// What a copy of the store holds.
struct CopySummary {
  size_t prefs = 0;
  size_t hugs = 0;
};
// Copies a store file (a daily copy, a safety copy) to `work` and checks it as the app would
// open it: refused with the problem named in one line. `copy` is only read.
engine::Result<CopySummary> CheckCopy(const std::string& copy, const std::string& work);
// Puts the checked file `checked` in the store's place. The old store, its -wal and -shm are
// set aside together as `keepAs` (+ "-wal", "-shm"), so no old log is ever replayed onto the
// copy. No connection may have the store open. Gives whether there was an old store.
engine::Result<bool> SwapInStore(const std::string& checked, const std::string& storePath,
                                 const std::string& keepAs);
// What a restore of a copy did: what the copy holds, and where the old store was set aside
// (empty when there was none).
struct RestoredCopy {
  CopySummary summary;
  std::string kept;
};
// CheckCopy, then SwapInStore with a new "before-restore" name, then PruneKeptStores.
engine::Result<RestoredCopy> RestoreCopy(const std::string& copy, const std::string& storePath,
                                         const engine::DateTime& when);

// The `kinwell export` / `kinwell import` commands; print their result or one error line.
int ExportCommand(const std::string& dataDir, const std::string& file);
int ImportCommand(const std::string& dataDir, const std::string& file);
// `kinwell restore COPY`: puts a copy of the store (a daily copy or a safety copy) back.
int RestoreCommand(const std::string& dataDir, const std::string& copy);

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
  // What the person must be told (the store is damaged, and the latest good copy), once;
  // empty when there is nothing.
  std::string TakeNotice();
  // The newest daily copy in `dir` (by when it was made) that passes the check; empty when
  // none does.
  static std::string LatestGoodCopy(const std::string& dir);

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
