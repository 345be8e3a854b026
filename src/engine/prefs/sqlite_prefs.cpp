// The preference store on a single SQLite file.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::engine {
namespace {

// Stored in the `kind` column; the numbers are on disk, so never renumber them.
enum Kind : int { kInt = 0, kFloat = 1, kText = 2, kPartedText = 3 };

// A text longer than this is kept in parts of this size (kPartedText, the value holding how
// many) in `prefs_parts`, so that a write of it rewrites only the parts from its first change
// on: adding an id at the end of a list of 100,000 tasks writes one part, not the whole list.
// A part fills a page beside a key of up to about 40 bytes, with no overflow pages.
constexpr size_t kPartBytes = 4000;

size_t PartsOf(size_t bytes) { return (bytes + kPartBytes - 1) / kPartBytes; }

// Floats are kept as their 32-bit pattern in an INTEGER: that is exact by construction,
// where a REAL would turn a NaN into NULL.
int64_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float FloatFromBits(int64_t stored) {
  const auto bits = static_cast<uint32_t>(stored);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The main connection runs on the frame, so it waits for another program's lock only a few
// milliseconds (enough for WaitWritable's own brief hold); longer waits happen off the frame,
// through WaitWritable on a connection of its own.
constexpr int kBusyTimeoutMs = 10;

// The schema version in `PRAGMA user_version`: 0 is a store with only the prefs table, 1 adds
// the hug log, 2 the parts of long texts. A store from a later version is refused rather than
// half understood.
constexpr int kSchemaVersion = 2;

class OpenFailure {
 public:
  explicit OpenFailure(std::string reasonIn) : reason(std::move(reasonIn)) {}
  std::string reason;
};

std::string DbReason(sqlite3* db) {
  if (!db) return "out of memory";
  std::string reason = sqlite3_errmsg(db);
  // The OS error says which of the many ways a file can fail this was; other codes
  // would only show a stale errno.
  const int code = sqlite3_errcode(db) & 0xff;
  const int sys = sqlite3_system_errno(db);
  if (sys != 0 && (code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL)) {
    reason += std::string(" (") + std::strerror(sys) + ")";
  }
  return reason;
}

// The integrity report comes as lines under a "*** in database main ***" heading.
std::string OneLine(const std::string& report) {
  std::string out;
  size_t start = 0;
  while (start <= report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (!line.empty() && line.rfind("***", 0) != 0) out += (out.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  return out;
}

// Keys go into one-line messages; control characters are shown as escapes.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The write-ahead log is kept from one run to the next: a log made anew at each start grows
// page by page until its first checkpoint, and each commit that grows the file pays a journal
// commit of the new size on top of its fdatasync. SQLite empties a kept log at a clean close
// (once everything in it is in the database) by truncating it to nothing; this layer keeps its
// blocks instead and wipes only its header, so that no page of it is ever read again (not onto
// this database, nor onto another file put in its place) and the next run's first commits
// overwrite blocks the file already has.
constexpr sqlite3_int64 kKeptLogBytes = 1 << 20;  // a log grown past this (a restore) is cut back
constexpr int kLogHeaderBytes = 32;

struct KeptLogFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default file object, stored right after this one
};

sqlite3_file* RealFile(sqlite3_file* f) { return reinterpret_cast<KeptLogFile*>(f)->real; }

int LogTruncate(sqlite3_file* f, sqlite3_int64 size) {
  sqlite3_file* real = RealFile(f);
  const sqlite3_io_methods* m = real->pMethods;
  if (size != 0) return m->xTruncate(real, size);
  sqlite3_int64 now = 0;
  int rc = m->xFileSize(real, &now);
  if (rc == SQLITE_OK && now > kKeptLogBytes) rc = m->xTruncate(real, kKeptLogBytes);
  if (rc == SQLITE_OK && now >= kLogHeaderBytes) {
    static const char kZeros[kLogHeaderBytes] = {};
    rc = m->xWrite(real, kZeros, kLogHeaderBytes, 0);
    if (rc == SQLITE_OK) rc = m->xSync(real, SQLITE_SYNC_NORMAL);
  }
  // Wiping failed: emptying it the ordinary way is as safe, only slower at the next start.
  return rc == SQLITE_OK ? rc : m->xTruncate(real, 0);
}

int LogClose(sqlite3_file* f) {
  sqlite3_file* real = RealFile(f);
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int LogRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  return RealFile(f)->pMethods->xRead(RealFile(f), buf, n, at);
}
int LogWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  return RealFile(f)->pMethods->xWrite(RealFile(f), buf, n, at);
}
int LogSync(sqlite3_file* f, int flags) { return RealFile(f)->pMethods->xSync(RealFile(f), flags); }
int LogFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return RealFile(f)->pMethods->xFileSize(RealFile(f), size);
}
int LogLock(sqlite3_file* f, int lock) { return RealFile(f)->pMethods->xLock(RealFile(f), lock); }
int LogUnlock(sqlite3_file* f, int lock) {
  return RealFile(f)->pMethods->xUnlock(RealFile(f), lock);
}
int LogCheckReservedLock(sqlite3_file* f, int* out) {
  return RealFile(f)->pMethods->xCheckReservedLock(RealFile(f), out);
}
int LogFileControl(sqlite3_file* f, int op, void* arg) {
  return RealFile(f)->pMethods->xFileControl(RealFile(f), op, arg);
}
int LogSectorSize(sqlite3_file* f) { return RealFile(f)->pMethods->xSectorSize(RealFile(f)); }
int LogDeviceCharacteristics(sqlite3_file* f) {
  return RealFile(f)->pMethods->xDeviceCharacteristics(RealFile(f));
}

// Version 1: a log file is never mapped nor used for shared memory.
const sqlite3_io_methods kKeptLogMethods = {1,
                                            LogClose,
                                            LogRead,
                                            LogWrite,
                                            LogTruncate,
                                            LogSync,
                                            LogFileSize,
                                            LogLock,
                                            LogUnlock,
                                            LogCheckReservedLock,
                                            LogFileControl,
                                            LogSectorSize,
                                            LogDeviceCharacteristics,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

sqlite3_vfs* BaseVfs(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

int KeptLogOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* base = BaseVfs(v);
  if (!(flags & SQLITE_OPEN_WAL)) return base->xOpen(base, name, f, flags, outFlags);
  auto* kept = reinterpret_cast<KeptLogFile*>(f);
  kept->real = reinterpret_cast<sqlite3_file*>(kept + 1);
  kept->real->pMethods = nullptr;
  const int rc = base->xOpen(base, name, kept->real, flags, outFlags);
  f->pMethods = kept->real->pMethods ? &kKeptLogMethods : nullptr;
  return rc;
}
int KeptLogDelete(sqlite3_vfs* v, const char* name, int syncDir) {
  return BaseVfs(v)->xDelete(BaseVfs(v), name, syncDir);
}
int KeptLogAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return BaseVfs(v)->xAccess(BaseVfs(v), name, flags, out);
}
int KeptLogFullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return BaseVfs(v)->xFullPathname(BaseVfs(v), name, n, out);
}
void* KeptLogDlOpen(sqlite3_vfs* v, const char* name) {
  return BaseVfs(v)->xDlOpen(BaseVfs(v), name);
}
void KeptLogDlError(sqlite3_vfs* v, int n, char* out) { BaseVfs(v)->xDlError(BaseVfs(v), n, out); }
void (*KeptLogDlSym(sqlite3_vfs* v, void* lib, const char* sym))(void) {
  return BaseVfs(v)->xDlSym(BaseVfs(v), lib, sym);
}
void KeptLogDlClose(sqlite3_vfs* v, void* lib) { BaseVfs(v)->xDlClose(BaseVfs(v), lib); }
int KeptLogRandomness(sqlite3_vfs* v, int n, char* out) {
  return BaseVfs(v)->xRandomness(BaseVfs(v), n, out);
}
int KeptLogSleep(sqlite3_vfs* v, int us) { return BaseVfs(v)->xSleep(BaseVfs(v), us); }
int KeptLogCurrentTime(sqlite3_vfs* v, double* out) {
  return BaseVfs(v)->xCurrentTime(BaseVfs(v), out);
}
int KeptLogGetLastError(sqlite3_vfs* v, int n, char* out) {
  return BaseVfs(v)->xGetLastError ? BaseVfs(v)->xGetLastError(BaseVfs(v), n, out) : 0;
}
int KeptLogCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  return BaseVfs(v)->xCurrentTimeInt64(BaseVfs(v), out);
}

// Over whichever file system layer is the default when a store opens (one layer each, made
// once): a process that puts a layer of its own in front of the default (the tests' full disk)
// still has its logs written through it.
const char* KeptLogVfsName() {
  struct Kept {
    sqlite3_vfs vfs{};
    std::string name;
  };
  static std::mutex mu;
  static std::unordered_map<sqlite3_vfs*, std::unique_ptr<Kept>> layers;
  std::lock_guard lock(mu);
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (!base || base->iVersion < 2) return nullptr;
  if (auto it = layers.find(base); it != layers.end()) return it->second->name.c_str();
  auto kept = std::make_unique<Kept>();
  kept->name =
      layers.empty() ? "kinwell-kept-log" : "kinwell-kept-log-" + std::to_string(layers.size());
  sqlite3_vfs& vfs = kept->vfs;
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(KeptLogFile)) + base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = kept->name.c_str();
  vfs.pAppData = base;
  vfs.xOpen = KeptLogOpen;
  vfs.xDelete = KeptLogDelete;
  vfs.xAccess = KeptLogAccess;
  vfs.xFullPathname = KeptLogFullPathname;
  vfs.xDlOpen = KeptLogDlOpen;
  vfs.xDlError = KeptLogDlError;
  vfs.xDlSym = KeptLogDlSym;
  vfs.xDlClose = KeptLogDlClose;
  vfs.xRandomness = KeptLogRandomness;
  vfs.xSleep = KeptLogSleep;
  vfs.xCurrentTime = KeptLogCurrentTime;
  vfs.xGetLastError = KeptLogGetLastError;
  vfs.xCurrentTimeInt64 = KeptLogCurrentTimeInt64;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
  return layers.emplace(base, std::move(kept)).first->second->name.c_str();
}

// Whether the log beside a store says the run before did not close it: any log but none at
// all or one this store wiped at a clean close (a crash leaves one with a header, or one cut
// short while it was being made).
bool LogLeftByACrash(const std::string& logPath) {
  std::error_code ec;
  if (!std::filesystem::exists(logPath, ec)) return false;
  std::ifstream in(logPath, std::ios::binary);
  char header[kLogHeaderBytes] = {};
  if (!in.read(header, sizeof header)) return true;
  return std::any_of(std::begin(header), std::end(header), [](char c) { return c != 0; });
}

// Folds the kept log back into the database on a thread of its own, on a connection of its
// own, so that no commit waits for it: inline, the commit that crossed the threshold also
// copied the log's pages into the database and synced it. It never blocks a writer (a passive
// checkpoint), and the commit after a complete one starts the log again from its start.
class Checkpointer {
 public:
  Checkpointer(std::string name, const char* vfs) : name_(std::move(name)), vfs_(vfs) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  void Ask() {
    {
      std::lock_guard lock(mu_);
      asked_ = true;
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    sqlite3* db = nullptr;
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || asked_; });
      if (stop_) break;
      asked_ = false;
      lock.unlock();
      if (!db && sqlite3_open_v2(name_.c_str(), &db, SQLITE_OPEN_READWRITE, vfs_) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
      }
      // Busy or failed, the next commit past the threshold asks again.
      if (db) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    lock.unlock();
    // Never the last connection: the store's own closes after this one.
    sqlite3_close(db);
  }

  std::string name_;
  const char* vfs_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool asked_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Pages in the log past which the checkpointer is asked to fold it back; past the second
// number (it has fallen behind, or cannot finish) the commit does it itself.
constexpr int kCheckpointPages = 200;
constexpr int kInlineCheckpointPages = 1000;

class SqlitePrefStore final : public PrefStore {
 public:
  SqlitePrefStore(std::string path, LogAtClose log) : path_(std::move(path)), log_(log) {}

  ~SqlitePrefStore() override {
    // An action still open here never ended, so none of it may land.
    if (rollback_ && !sqlite3_get_autocommit(db_)) Step(rollback_);
    for (sqlite3_stmt* s :
         {upsert_, upsertPart_, dropParts_, begin_, commit_, rollback_, insertHug_, deleteHug_,
          clearHugs_, nextLabel_, nextRelationship_, latestHug_, hugDays_, findHug_, allHugs_})
      sqlite3_finalize(s);
    // The main connection closes last: the last one to close empties the log.
    checkpointer_.reset();
    if (probe_) sqlite3_close(probe_);
    if (db_ && sqlite3_close(db_) != SQLITE_OK) LogError("cannot close: " + DbReason(db_));
  }

  bool WaitWritable(double seconds) override {
    std::lock_guard lock(probeMu_);
    if (!probe_) {
      if (sqlite3_open_v2(OpenName().c_str(), &probe_, SQLITE_OPEN_READWRITE, Vfs()) != SQLITE_OK) {
        sqlite3_close(probe_);
        probe_ = nullptr;
        return true;  // the main connection will say what is wrong
      }
    }
    sqlite3_busy_timeout(probe_, static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000));
    // Taking the write lock and letting go of it at once: it waits while another holds it.
    const bool ok =
        sqlite3_exec(probe_, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!sqlite3_get_autocommit(probe_))
      sqlite3_exec(probe_, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
  }

  // Throws OpenFailure; the caller turns it into PrefsOpenError.
  void Open() {
    if (path_.empty()) throw OpenFailure("no file name");
    const std::string name = OpenName();
    // The last connection to close empties the write-ahead log: one that still holds pages
    // means the run before did not close the store (a crash, a power cut), and only then is
    // it checked.
    const bool closedCleanly = !LogLeftByACrash(name + "-wal");
    const int rc =
        sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, Vfs());
    if (rc != SQLITE_OK) throw OpenFailure(DbReason(db_));
    // Until the store is accepted, closing it must not checkpoint: that would fold a crash's
    // log into a damaged file and delete it, and the next start would skip the check.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(db_, 1);
    // SQLite quietly falls back to read-only when it may not write the file.
    if (sqlite3_db_readonly(db_, "main") == 1) throw OpenFailure("file is read-only");
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // The first read of the header: a file that is not a database fails here, before
    // anything has been written to it.
    bool hasTable = false;
    bool hasOther = false;
    Query("SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
      const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      (n && std::strcmp(n, "prefs") == 0 ? hasTable : hasOther) = true;
    });
    if (!hasTable && hasOther) throw OpenFailure("not a preference store (no prefs table)");
    if (hasTable) CheckColumns();
    if (hasTable && !closedCleanly) {
      // Loading reads only the table; this also catches a damaged key index, which
      // would later make writes misbehave.
      std::string verdict;
      Query("PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        verdict = t ? t : "";
      });
      if (verdict != "ok") throw OpenFailure("database is damaged: " + OneLine(verdict));
    }

    int version = 0;
    Query("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); });
    if (version < 0 || version > kSchemaVersion) {
      throw OpenFailure("made by a newer version of the app (schema " + std::to_string(version) +
                        ", this one knows up to " + std::to_string(kSchemaVersion) + ")");
    }

    // Everything is read and checked before the first write, so a store that is refused
    // is left exactly as it was found.
    if (hasTable) Load();
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    std::string mode;
    Query("PRAGMA journal_mode = WAL", [&](sqlite3_stmt* s) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      mode = t ? t : "";
    });
    if (mode != "wal")
      throw OpenFailure("cannot use a write-ahead log (journal mode " + mode + ")");
    Exec("PRAGMA synchronous = FULL");
    // A short log is checkpointed and then rewritten from its start, so most commits overwrite
    // blocks the file already has: growing the file costs a journal commit of its size on
    // every fdatasync, which made a commit over twice the bare fdatasync.
    Exec("PRAGMA wal_autocheckpoint = 64");
    if (log_ == LogAtClose::Keep) {
      // The log stays when the store closes, holding no page (see KeptLogOpen); a log that a
      // large action grew is cut back to this size when it is next rewritten from its start.
      int keep = 1;
      sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
      Exec(("PRAGMA journal_size_limit = " + std::to_string(kKeptLogBytes)).c_str());
      checkpointer_ = std::make_unique<Checkpointer>(name, Vfs());
      sqlite3_wal_hook(db_, &SqlitePrefStore::AfterCommit, this);
    }
    Migrate(hasTable, version);

    upsert_ = Prepare(
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    upsertPart_ = Prepare(
        "INSERT INTO prefs_parts(key, part, bytes) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key, part) DO UPDATE SET bytes = excluded.bytes");
    dropParts_ = Prepare("DELETE FROM prefs_parts WHERE key = ?1 AND part >= ?2");
    begin_ = Prepare("BEGIN IMMEDIATE");
    commit_ = Prepare("COMMIT");
    rollback_ = Prepare("ROLLBACK");
    insertHug_ = Prepare(
        "INSERT INTO hug_log(at_ms, task_id, kind, parent_id, relationship, label, avatar, id) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    deleteHug_ = Prepare("DELETE FROM hug_log WHERE id = ?1");
    clearHugs_ = Prepare("DELETE FROM hug_log");
    // People are found by seeking the index from one person to the next, and days by walking
    // one person's part of it in time order: no statement reads the whole log.
    nextLabel_ = Prepare(
        "SELECT relationship, label FROM hug_log WHERE relationship = ?1 AND label > ?2 "
        "ORDER BY label LIMIT 1");
    nextRelationship_ = Prepare(
        "SELECT relationship, label FROM hug_log WHERE relationship > ?1 "
        "ORDER BY relationship, label LIMIT 1");
    latestHug_ = Prepare(
        "SELECT at_ms, avatar FROM hug_log WHERE relationship = ?1 AND label = ?2 "
        "ORDER BY at_ms DESC LIMIT 1");
    hugDays_ =
        Prepare("SELECT at_ms FROM hug_log WHERE relationship = ?1 AND label = ?2 ORDER BY at_ms");
    findHug_ = Prepare(
        "SELECT id, at_ms, task_id, kind, parent_id, relationship, label, avatar FROM hug_log "
        "WHERE id = ?1");
    allHugs_ = Prepare(
        "SELECT id, at_ms, task_id, kind, parent_id, relationship, label, avatar FROM hug_log "
        "ORDER BY id");
  }

  std::vector<HugLogPerson> HugPeople() override {
    std::vector<HugLogPerson> out;
    std::optional<HugLogPerson> next;
    auto take = [&](sqlite3_stmt* s) { next = HugLogPerson{sqlite3_column_int(s, 0), Text(s, 1)}; };
    Rows(nextRelationship_, "read the hug log", take, std::numeric_limits<int32_t>::min());
    while (next) {
      HugLogPerson person = std::move(*next);
      next.reset();
      Rows(
          latestHug_, "read the hug log",
          [&](sqlite3_stmt* s) {
            person.lastAtMs = sqlite3_column_int64(s, 0);
            person.avatar = sqlite3_column_int(s, 1);
          },
          person.relationship, person.label);
      Rows(nextLabel_, "read the hug log", take, person.relationship, person.label);
      if (!next) Rows(nextRelationship_, "read the hug log", take, person.relationship);
      out.push_back(std::move(person));
    }
    return out;
  }

  std::vector<HugLogDay> HugDays(int32_t relationship, const std::string& label) override {
    std::vector<HugLogDay> out;
    Rows(
        hugDays_, "read the hug log",
        [&](sqlite3_stmt* s) {
          const int64_t day = sqlite3_column_int64(s, 0) / kMsPerDay;
          if (out.empty() || out.back().day != day) out.push_back({day, 0});
          ++out.back().count;
        },
        relationship, label);
    return out;
  }

  std::optional<HugLogRow> FindHug(int64_t id) override {
    std::optional<HugLogRow> out;
    Rows(
        findHug_, "read the hug log", [&](sqlite3_stmt* s) { out = LogRow(s); }, id);
    return out;
  }

  std::vector<HugLogRow> AllHugs() override {
    std::vector<HugLogRow> out;
    Rows(allHugs_, "read the hug log", [&](sqlite3_stmt* s) { out.push_back(LogRow(s)); });
    return out;
  }

 protected:
  Result<> Persist(const std::string& key, const PrefValue& v) override {
    // What the key holds now (the cache is written after this, and rolled back with the
    // store): a long text keeps the parts before its first change.
    const PrefValue* old = erased_ ? nullptr : values_.Find(key);
    const std::string* oldText = old ? std::get_if<std::string>(old) : nullptr;
    const size_t oldParts = oldText && oldText->size() > kPartBytes ? PartsOf(oldText->size()) : 0;
    const auto* text = std::get_if<std::string>(&v);
    if (text && text->size() > kPartBytes) {
      size_t first = 0;
      if (repairedParted_.erase(key)) {
        // What is stored is not what was read: every part is written again.
        if (!DropParts(key, 0)) return Failed("cannot save '" + Printable(key) + "'");
        return WriteParts(key, *text, 0, SIZE_MAX);
      }
      if (oldParts) {
        const size_t same =
            std::mismatch(text->begin(), text->end(), oldText->begin(), oldText->end()).first -
            text->begin();
        first = same / kPartBytes;
      }
      return WriteParts(key, *text, first, oldParts);
    }
    if (repairedParted_.erase(key) || oldParts) {
      if (!DropParts(key, 0)) return Failed("cannot save '" + Printable(key) + "'");
    }
    if (auto* i = std::get_if<int32_t>(&v))
      return Upsert(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, *i); });
    if (auto* f = std::get_if<float>(&v))
      return Upsert(key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, FloatBits(*f)); });
    return Upsert(key, kText, [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    });
  }

  // Writes the parts of a long text from `first` on, drops those past its end, and names how
  // many there are in its row (unless `oldParts`, what the row says now, is already right).
  Result<> WriteParts(const std::string& key, const std::string& text, size_t first,
                      size_t oldParts) {
    const size_t parts = PartsOf(text.size());
    for (size_t i = first; i < parts; ++i) {
      const size_t at = i * kPartBytes;
      const size_t n = std::min(kPartBytes, text.size() - at);
      sqlite3_bind_text(upsertPart_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int64(upsertPart_, 2, static_cast<int64_t>(i));
      sqlite3_bind_blob(upsertPart_, 3, text.data() + at, static_cast<int>(n), SQLITE_STATIC);
      const bool ok = Step(upsertPart_);
      sqlite3_clear_bindings(upsertPart_);
      if (!ok) return Failed("cannot save '" + Printable(key) + "'");
    }
    if (oldParts != SIZE_MAX && oldParts > parts && !DropParts(key, parts))
      return Failed("cannot save '" + Printable(key) + "'");
    // The row names how many parts there are; unchanged, it is not written again.
    if (oldParts == parts) return {};
    return Upsert(key, kPartedText,
                  [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, static_cast<int64_t>(parts)); });
  }

  Result<> BeginBatch() override {
    if (Step(begin_)) return {};
    return Failed("cannot start a transaction");
  }

  Result<> CommitBatch() override {
    erased_ = false;
    if (Step(commit_)) return {};
    return Failed("cannot commit an action");
  }

  void RollbackBatch() override {
    erased_ = false;
    if (!sqlite3_get_autocommit(db_)) Step(rollback_);
  }

  Result<> EraseAllInBatch() override {
    repairedParted_.clear();
    erased_ = true;  // until the batch ends, no key holds what the cache says
    if (sqlite3_exec(db_, "DELETE FROM prefs; DELETE FROM prefs_parts", nullptr, nullptr,
                     nullptr) == SQLITE_OK)
      return {};
    return Failed("cannot clear the store");
  }

  Result<> PersistHug(const HugLogRow& row, int64_t* id) override {
    sqlite3_stmt* s = insertHug_;
    sqlite3_bind_int64(s, 1, row.atMs);
    sqlite3_bind_int(s, 2, row.taskId);
    sqlite3_bind_text(s, 3, row.kind.data(), static_cast<int>(row.kind.size()), SQLITE_TRANSIENT);
    if (row.parentId) {
      sqlite3_bind_text(s, 4, row.parentId->data(), static_cast<int>(row.parentId->size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(s, 4);
    }
    sqlite3_bind_int(s, 5, row.relationship);
    sqlite3_bind_text(s, 6, row.label.data(), static_cast<int>(row.label.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 7, row.avatar);
    // A restored row keeps its id; a new one (id 0) gets the next.
    if (row.id > 0) {
      sqlite3_bind_int64(s, 8, row.id);
    } else {
      sqlite3_bind_null(s, 8);
    }
    const bool ok = Step(s);
    sqlite3_clear_bindings(s);
    if (!ok) return Failed("cannot log a hug");
    *id = sqlite3_last_insert_rowid(db_);
    return {};
  }

  Result<> PersistHugRemoval(int64_t id) override {
    sqlite3_bind_int64(deleteHug_, 1, id);
    if (Step(deleteHug_)) return {};
    return Failed("cannot remove a hug from the log");
  }

  Result<> PersistHugClear() override {
    if (Step(clearHugs_)) return {};
    return Failed("cannot clear the hug log");
  }

 private:
  template <class BindValue>
  Result<> Upsert(const std::string& key, Kind kind, BindValue bindValue) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, kind);
    bindValue(upsert_);
    const bool ok = Step(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (ok) return {};
    return Failed("cannot save '" + Printable(key) + "'");
  }

  // Removes the parts of `key` from `from` on.
  bool DropParts(const std::string& key, size_t from) {
    sqlite3_bind_text(dropParts_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(dropParts_, 2, static_cast<int64_t>(from));
    const bool ok = Step(dropParts_);
    sqlite3_clear_bindings(dropParts_);
    return ok;
  }

  static int AfterCommit(void* self, sqlite3* db, const char*, int pages) {
    auto* store = static_cast<SqlitePrefStore*>(self);
    if (pages >= kInlineCheckpointPages) {
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kCheckpointPages) {
      store->checkpointer_->Ask();
    }
    return SQLITE_OK;
  }

  const char* Vfs() const { return log_ == LogAtClose::Keep ? KeptLogVfsName() : nullptr; }

  // With URI names on, a relative "file:..." path would be parsed as a URI.
  std::string OpenName() const { return path_.rfind("file:", 0) == 0 ? "./" + path_ : path_; }

  // Logs the last error of the main connection and says what kind of failure it was.
  Result<> Failed(const std::string& what) const {
    const std::string reason = DbReason(db_);
    LogError(what + ": " + reason);
    const int code = sqlite3_errcode(db_) & 0xff;
    const int sys = sqlite3_system_errno(db_);
    SaveError kind = SaveError::IoError;
    if (code == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT) {
      kind = SaveError::Full;
    } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
      kind = SaveError::Locked;
    } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
      kind = SaveError::Damaged;
    }
    return SaveFailed(kind, what + ": " + reason);
  }

  void LogError(const std::string& what) const {
    const std::string line = "preference store " + path_ + ": " + what;
    Runtime* rt = Runtime::TryCurrent();
    if (rt && rt->log) {
      rt->log->Error(line);
    } else {
      std::fprintf(stderr, "kinwell: %s\n", line.c_str());
    }
  }

  // Runs a statement to completion and resets it; false on any error.
  bool Step(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
  }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      throw OpenFailure(DbReason(db_));
    }
    return s;
  }

  template <class OnRow>
  void Query(const char* sql, OnRow onRow) {
    // Owned so a throwing row callback still finalizes, or the close would fail.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(Prepare(sql), sqlite3_finalize);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) onRow(s.get());
    if (rc != SQLITE_DONE) throw OpenFailure(DbReason(db_));
  }

  void Exec(const char* sql) {
    Query(sql, [](sqlite3_stmt*) {});
  }

  // Brings the schema up to this version in one transaction, so a store is never left
  // half migrated.
  void Migrate(bool hasPrefs, int version) {
    if (hasPrefs && version == kSchemaVersion) return;
    Exec("BEGIN IMMEDIATE");
    try {
      if (!hasPrefs) {
        Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
      }
      if (version < 1) {
        Exec(
            "CREATE TABLE IF NOT EXISTS hug_log(id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, "
            "task_id INTEGER NOT NULL, kind TEXT NOT NULL, parent_id TEXT, "
            "relationship INTEGER NOT NULL, label TEXT NOT NULL, avatar INTEGER NOT NULL)");
        // Covers the history screen's two queries: people with their latest avatar, and one
        // person's days.
        Exec(
            "CREATE INDEX IF NOT EXISTS hug_log_person "
            "ON hug_log(relationship, label, at_ms, avatar)");
      }
      if (version < 2) {
        Exec(
            "CREATE TABLE IF NOT EXISTS prefs_parts(key TEXT NOT NULL, part INTEGER NOT NULL, "
            "bytes BLOB NOT NULL, PRIMARY KEY(key, part))");
        SplitLongTexts();
      }
      Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  static void Bind(sqlite3_stmt* s, int i, int32_t v) { sqlite3_bind_int(s, i, v); }
  static void Bind(sqlite3_stmt* s, int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
  static void Bind(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }

  // Runs a prepared read with its parameters to its end and resets it; an error is logged and
  // ends the rows.
  template <class OnRow, class... Params>
  void Rows(sqlite3_stmt* s, const char* what, OnRow onRow, const Params&... params) {
    int i = 0;
    (Bind(s, ++i, params), ...);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) onRow(s);
    if (rc != SQLITE_DONE) LogError(std::string("cannot ") + what + ": " + DbReason(db_));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }

  static HugLogRow LogRow(sqlite3_stmt* s) {
    HugLogRow r;
    r.id = sqlite3_column_int64(s, 0);
    r.atMs = sqlite3_column_int64(s, 1);
    r.taskId = sqlite3_column_int(s, 2);
    r.kind = Text(s, 3);
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) r.parentId = Text(s, 4);
    r.relationship = sqlite3_column_int(s, 5);
    r.label = Text(s, 6);
    r.avatar = sqlite3_column_int(s, 7);
    return r;
  }

  void CheckColumns() {
    bool key = false, kind = false, value = false, other = false;
    Query("PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
      const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      const std::string name = n ? n : "";
      const bool pk = sqlite3_column_int(s, 5) != 0;
      if (name == "key" && pk) {
        key = true;
      } else if (name == "kind" && !pk) {
        kind = true;
      } else if (name == "value" && !pk) {
        value = true;
      } else {
        other = true;
      }
    });
    if (!key || !kind || !value || other) {
      throw OpenFailure("not a preference store (prefs table has other columns)");
    }
  }

  static std::string Text(sqlite3_stmt* s, int col) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                       static_cast<size_t>(sqlite3_column_bytes(s, col)));
  }

  void Load() {
    // The parts of long texts, joined, with where each part ends; checked against their rows
    // below (parts past what a row names are left over from a failed write and not read).
    struct Joined {
      std::string text;
      std::vector<size_t> ends;
    };
    std::unordered_map<std::string, Joined> parted;
    if (HasTable("prefs_parts")) {
      Query("SELECT key, part, bytes FROM prefs_parts ORDER BY key, part", [&](sqlite3_stmt* s) {
        Joined& j = parted[Text(s, 0)];
        if (sqlite3_column_int64(s, 1) != static_cast<int64_t>(j.ends.size())) return;
        j.text.append(static_cast<const char*>(sqlite3_column_blob(s, 2)),
                      static_cast<size_t>(sqlite3_column_bytes(s, 2)));
        j.ends.push_back(j.text.size());
      });
    }
    Query("SELECT key, kind, value FROM prefs", [&](sqlite3_stmt* s) {
      if (sqlite3_column_type(s, 0) != SQLITE_TEXT) throw OpenFailure("a key is not text");
      std::string key = Text(s, 0);
      const int kind = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int(s, 1) : -1;
      const int type = sqlite3_column_type(s, 2);
      const int64_t n = sqlite3_column_int64(s, 2);
      if (kind == kInt && type == SQLITE_INTEGER && n >= std::numeric_limits<int32_t>::min() &&
          n <= std::numeric_limits<int32_t>::max()) {
        values_.Put(std::move(key), static_cast<int32_t>(n));
      } else if (kind == kFloat && type == SQLITE_INTEGER && n >= 0 &&
                 n <= std::numeric_limits<uint32_t>::max()) {
        values_.Put(std::move(key), FloatFromBits(n));
      } else if ((kind == kText && type == SQLITE_TEXT) ||
                 (kind == kPartedText && type == SQLITE_INTEGER)) {
        std::string text;
        if (kind == kText) {
          text = Text(s, 2);
        } else {
          auto it = parted.find(key);
          if (it == parted.end() || n < 2 || static_cast<int64_t>(it->second.ends.size()) < n)
            throw OpenFailure("key '" + Printable(key) + "' holds a malformed value");
          text = std::move(it->second.text);
          text.resize(it->second.ends[static_cast<size_t>(n - 1)]);
          if (text.size() <= kPartBytes || PartsOf(text.size()) != static_cast<size_t>(n))
            throw OpenFailure("key '" + Printable(key) + "' holds a malformed value");
        }
        // Repaired here so that no broken text reaches a screen, a log or a writer; the
        // stored bytes stay until the key is written again. The key is named only for a
        // broken one: building that name for every key was a tenth of opening a large store.
        if (!IsValidUtf8(text)) {
          text = CleanText(text, "the stored key '" + Printable(RepairUtf8(key)) + "'");
          repairedParted_.insert(key);
        }
        values_.Put(std::move(key), std::move(text));
      } else {
        throw OpenFailure("key '" + Printable(key) + "' holds a malformed value");
      }
    });
  }

  // A store of an earlier version keeps a long text whole in its row: it is put in parts as
  // this version writes it, from the bytes stored (Persist relies on every long text being in
  // parts).
  void SplitLongTexts() {
    std::vector<std::pair<std::string, std::string>> whole;
    const std::string sql =
        "SELECT key, CAST(value AS BLOB) FROM prefs WHERE kind = " + std::to_string(kText) +
        " AND length(CAST(value AS BLOB)) > " + std::to_string(kPartBytes);
    Query(sql.c_str(), [&](sqlite3_stmt* s) { whole.emplace_back(Text(s, 0), Text(s, 1)); });
    if (whole.empty()) return;
    upsert_ = Prepare(
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    upsertPart_ = Prepare(
        "INSERT INTO prefs_parts(key, part, bytes) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key, part) DO UPDATE SET bytes = excluded.bytes");
    for (const auto& [key, text] : whole)
      if (!WriteParts(key, text, 0, 0).ok()) throw OpenFailure(DbReason(db_));
    sqlite3_finalize(upsert_);
    sqlite3_finalize(upsertPart_);
    upsert_ = upsertPart_ = nullptr;
  }

  bool HasTable(const char* name) {
    bool found = false;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(
        Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"),
        sqlite3_finalize);
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    found = sqlite3_step(s.get()) == SQLITE_ROW;
    return found;
  }

  std::string path_;
  LogAtClose log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* upsertPart_ = nullptr;
  sqlite3_stmt* dropParts_ = nullptr;
  // Long texts repaired at load: their stored parts differ from what is read, so the next
  // write of one rewrites all of them.
  std::set<std::string> repairedParted_;
  bool erased_ = false;  // the open batch removed every key
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* insertHug_ = nullptr;
  sqlite3_stmt* deleteHug_ = nullptr;
  sqlite3_stmt* clearHugs_ = nullptr;
  sqlite3_stmt* nextLabel_ = nullptr;
  sqlite3_stmt* nextRelationship_ = nullptr;
  sqlite3_stmt* latestHug_ = nullptr;
  sqlite3_stmt* hugDays_ = nullptr;
  sqlite3_stmt* findHug_ = nullptr;
  sqlite3_stmt* allHugs_ = nullptr;
  std::unique_ptr<Checkpointer> checkpointer_;  // only for a kept log
  std::mutex probeMu_;
  sqlite3* probe_ = nullptr;  // another connection, only for WaitWritable
};

}  // namespace

std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path, LogAtClose log) {
  auto store = std::make_unique<SqlitePrefStore>(path, log);
  try {
    store->Open();
  } catch (const OpenFailure& f) {
    throw PrefsOpenError("cannot open preference store " + path + ": " + f.reason);
  }
  return store;
}

}  // namespace kinwell::engine
