/*
 * Keeps notifications, their channels and a few counters in an SQLite database and works out
 * delivery on demand. No timer runs here: when a caller sends, asks or cancels, rows whose fire
 * time has passed on the runtime clock are first turned from scheduled to delivered. Calls from
 * outside take mu_ and then use helpers that expect it to be held. A change goes through Begin,
 * then one or more writes, then Save, which commits at once or at the end of the running user
 * action. Opening a notification takes two steps: OpenFrom remembers the choice and OnLaunch makes
 * it the one the app was opened from.
 */
#include "services/notifications/NotificationScheduler.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/action_end.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::services {
namespace fs = std::filesystem;
using engine::DateTime;
using nlohmann::json;

namespace {

const char* kFileName = "notifications.db";
// Earlier versions kept everything in one JSON file, rewritten whole at every change.
const char* kOldFileName = "notifications.json";
// Commit uses this less one as an offset, so exactly this many of the newest cancelled rows
// survive a trim.
constexpr int kKeptCancelled = 200;

// Reverses StateName. Callers turn nullopt into Cancelled, so a row with an unreadable state does
// not fire.
std::optional<NotificationState> ParseState(const std::string& s) {
  if (s == "scheduled") return NotificationState::Scheduled;
  if (s == "delivered") return NotificationState::Delivered;
  if (s == "cancelled") return NotificationState::Cancelled;
  return std::nullopt;
}

// Only id and fireTicks are required. A missing one, or a field of the wrong type, throws, and
// MigrateJson then gives up the whole file rather than skip the entry.
ScheduledNotification FromJson(const json& j) {
  ScheduledNotification n;
  n.id = j.at("id").get<int32_t>();
  n.channel = j.value("channel", "");
  n.content.title = j.value("title", "");
  n.content.text = j.value("text", "");
  n.content.fireTime = DateTime(j.at("fireTicks").get<int64_t>());
  n.content.smallIcon = j.value("smallIcon", "");
  n.content.largeIcon = j.value("largeIcon", "");
  n.content.style = j.value("style", "");
  // A missing or null intent stays nullopt, which is kept apart from an intent that is an empty
  // text.
  if (j.contains("intent") && j["intent"].is_string())
    n.content.intentData = j["intent"].get<std::string>();
  n.state = ParseState(j.value("state", "")).value_or(NotificationState::Cancelled);
  n.deliveredOrder = j.value("deliveredOrder", int64_t{0});
  return n;
}

// The text is fetched before its size because sqlite3_column_bytes then reports the length of that
// UTF-8 form. Building the string with the length keeps embedded zero bytes, and NULL becomes an
// empty string.
std::string Text(sqlite3_stmt* s, int col) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

// The columns every query of whole notifications selects, in this order.
#define KW_NOTIF_COLUMNS                                                                 \
  "id, channel, title, text, fire_ticks, small_icon, large_icon, style, intent, state, " \
  "delivered_order"

// The column numbers follow KW_NOTIF_COLUMNS, so a column added there must be added here and to
// the parameters of PutNotification in the same position.
ScheduledNotification FromRow(sqlite3_stmt* s) {
  ScheduledNotification n;
  n.id = sqlite3_column_int(s, 0);
  n.channel = Text(s, 1);
  n.content.title = Text(s, 2);
  n.content.text = Text(s, 3);
  n.content.fireTime = DateTime(sqlite3_column_int64(s, 4));
  n.content.smallIcon = Text(s, 5);
  n.content.largeIcon = Text(s, 6);
  n.content.style = Text(s, 7);
  // Text would turn NULL into an empty string, so the type is checked first to keep "no intent"
  // distinct.
  if (sqlite3_column_type(s, 8) != SQLITE_NULL) n.content.intentData = Text(s, 8);
  n.state = ParseState(Text(s, 9)).value_or(NotificationState::Cancelled);
  n.deliveredOrder = sqlite3_column_int64(s, 10);
  return n;
}

}  // namespace

// A cached statement in use: bound on the way in, reset on the way out.
class NotificationScheduler::Stmt {
 public:
  // The statement belongs to the owner's cache and is shared by SQL text. Two live Stmt objects
  // with the same SQL would step and reset one cursor, so uses of the same query must not be
  // nested.
  Stmt(NotificationScheduler& owner, const char* sql) : s_(owner.Prepared(sql)) {}
  // The reset ends the statement's read or write, which a cached statement would otherwise hold
  // open, and clearing the bindings keeps old values from the next user. Callers declare their
  // lock before the Stmt, so this runs while mu_ is still held.
  ~Stmt() {
    if (!s_) return;
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  // A copy would reset the same statement a second time, perhaps while the other was still
  // reading.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Parameter numbers start at 1, while the column numbers used for reading start at 0.
  Stmt& Bind(int i, int64_t v) {
    if (s_) sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be bound and
  // destroyed before the statement runs. An empty string is stored as empty text, not NULL, which
  // the NOT NULL columns depend on.
  Stmt& Bind(int i, const std::string& v) {
    if (s_) sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, const std::optional<std::string>& v) {
    if (v) return Bind(i, *v);
    if (s_) sqlite3_bind_null(s_, i);
    return *this;
  }
  // True while there is a row to read.
  bool Row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
  // Runs a statement that returns no rows; false on an error.
  bool Run() {
    if (!s_) return false;
    int rc;
    // Any rows are stepped over, since the statement has finished its work only when it reports
    // SQLITE_DONE.
    while ((rc = sqlite3_step(s_)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
  }
  sqlite3_stmt* operator*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

const char* StatusName(NotificationStatus s) {
  switch (s) {
    case NotificationStatus::Unavailable:
      return "Unavailable";
    case NotificationStatus::Unknown:
      return "Unknown";
    case NotificationStatus::Scheduled:
      return "Scheduled";
    case NotificationStatus::Delivered:
      return "Delivered";
  }
  return "Unknown";
}

// These words are stored in the state column and repeated as literals in the queries. Changing one
// means changing those queries and ParseState, and converting rows already stored.
const char* StateName(NotificationState s) {
  switch (s) {
    case NotificationState::Scheduled:
      return "scheduled";
    case NotificationState::Delivered:
      return "delivered";
    case NotificationState::Cancelled:
      return "cancelled";
  }
  return "cancelled";
}

// The database is opened and loaded first because the migration merges the old file's counters
// with the ones already in memory.
NotificationScheduler::NotificationScheduler(std::string dataDir)
    : path_((fs::path(dataDir) / kFileName).string()) {
  Open();
  const std::string old = (fs::path(dataDir) / kOldFileName).string();
  std::error_code ec;
  if (fs::exists(old, ec)) MigrateJson(old);
}

// At 1000 entries the oldest 500 go in one step, so the next one makes 501. Dropping half at a
// time avoids shifting the whole list at every call.
void NotificationScheduler::Note(std::string op) {
  // A long `serve` run keeps only the recent operations.
  if (received_.size() >= 1000) received_.erase(received_.begin(), received_.begin() + 500);
  received_.push_back(std::move(op));
}

// Without a current runtime or a log the message is dropped, so it can be called during start-up
// and shutdown.
void NotificationScheduler::Warn(const std::string& message) {
  if (auto* rt = engine::Runtime::TryCurrent(); rt && rt->log)
    rt->log->Warning("notifications: " + message);
}

// Each SQL text is compiled on first use and kept in statements_ until the destructor finalizes
// it, so repeated queries skip the parsing.
sqlite3_stmt* NotificationScheduler::Prepared(const char* sql) {
  auto& s = statements_[sql];
  if (!s && sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
    Warn(fmt::format("cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db_)));
    sqlite3_finalize(s);
    s = nullptr;
    statements_.erase(sql);
  }
  return s;
}

// Runs one or several statements separated by semicolons, outside the cache, and leaves it to the
// caller whether a failure is worth a warning.
engine::Result<> NotificationScheduler::Run(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  // The message is allocated by SQLite, so it is copied before being freed. SQLite may leave it
  // null, and then the connection's last error is used.
  std::string why = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return engine::Fail(std::move(why));
}

bool NotificationScheduler::Exec(const char* sql) {
  auto r = Run(sql);
  if (!r) Warn(fmt::format("{}: {}", path_, r.error()));
  return r.ok();
}

engine::Result<> NotificationScheduler::OpenFile() {
  // SQLite usually hands back a handle even when opening fails, and the error text is read from
  // it. The caller must therefore close db_ after a failure too.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return engine::Fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
  // Waits up to a second for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(db_, 1000);
  // One fsync per commit, of the log. The log stays when the file closes and is folded back
  // into the file only when it reaches 64 pages: a log made anew at each open would cost a
  // sync of the directory and of its header, and folding it back at each close two more.
  int keep = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The first read of the header: a file that is not a database fails here.
  for (const char* sql : {"SELECT count(*) FROM sqlite_master", "PRAGMA journal_mode = WAL",
                          "PRAGMA synchronous = FULL", "PRAGMA wal_autocheckpoint = 64"})
    if (auto r = Run(sql); !r) return r;
  return {};
}

void NotificationScheduler::Open() {
  if (auto opened = OpenFile(); !opened) {
    // Keep the damaged file for a look and start empty rather than refuse to run.
    sqlite3_close(db_);
    db_ = nullptr;
    std::error_code ec;
    fs::rename(path_, path_ + ".damaged", ec);
    // A log left beside a new file of the same name could be replayed into it, so the side files
    // must go before the second attempt.
    for (const char* side : {"-wal", "-shm"}) fs::remove(path_ + side, ec);
    Warn(fmt::format("{} could not be read ({}); kept as {}.damaged, starting empty", path_,
                     opened.error(), path_));
    if (auto created = OpenFile(); !created) {
      // Nothing can be stored here: the notifications of this run live in memory.
      Warn(fmt::format("{} cannot be created ({}); notifications are not kept", path_,
                       created.error()));
      sqlite3_close(db_);
      sqlite3_open(":memory:", &db_);
    }
  }
  // Runs for an existing file, a new one and the in-memory one alike; IF NOT EXISTS leaves stored
  // rows untouched.
  CreateSchema();
  Load();
}

void NotificationScheduler::CreateSchema() {
  Exec(
      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS channels(id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL,"
      " description TEXT NOT NULL, importance TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, channel TEXT NOT NULL,"
      " title TEXT NOT NULL, text TEXT NOT NULL, fire_ticks INTEGER NOT NULL,"
      " small_icon TEXT NOT NULL, large_icon TEXT NOT NULL, style TEXT NOT NULL, intent TEXT,"
      " state TEXT NOT NULL, delivered_order INTEGER NOT NULL);"
      // Due ones are found by their time, the latest delivered by its order, old cancelled
      // ones by their id (the id is the last column of every index).
      "CREATE INDEX IF NOT EXISTS notifications_fire ON notifications(state, fire_ticks);"
      "CREATE INDEX IF NOT EXISTS notifications_order ON notifications(state, delivered_order);");
}

// Reads the counters and channels into memory. Notifications themselves stay in the database and
// are queried when needed.
void NotificationScheduler::Load() {
  // A database without this setting, such as a new one, counts as available.
  bool available = true;
  {
    Stmt meta(*this, "SELECT key, value FROM meta");
    while (meta.Row()) {
      const std::string key = Text(*meta, 0);
      const int64_t value = sqlite3_column_int64(*meta, 1);
      // A stored 0 or -5 becomes 1, and anything too large becomes INT32_MAX, the value at which
      // Send refuses to issue ids.
      if (key == "nextId") nextId_ = static_cast<int32_t>(std::clamp<int64_t>(value, 1, INT32_MAX));
      else if (key == "deliveredCount") deliveredCount_ = value;
      else if (key == "available") available = value != 0;
    }
  }
  available_ = available;
  {
    // Ids stay unique even when the counter was damaged.
    Stmt top(*this, "SELECT max(id) FROM notifications");
    // max() over an empty table still returns one row, holding NULL, so the type has to be checked
    // as well.
    if (top.Row() && sqlite3_column_type(*top, 0) != SQLITE_NULL) {
      const int64_t max = sqlite3_column_int64(*top, 0);
      // With a stored counter of 7 and a highest id of 41, the next id becomes 42.
      if (max >= nextId_ && max < INT32_MAX) nextId_ = static_cast<int32_t>(max + 1);
    }
  }
  // Lists channels in the order they were first registered, since PutChannel updates an existing
  // row in place and keeps its rowid.
  Stmt channels(*this, "SELECT id, name, description, importance FROM channels ORDER BY rowid");
  while (channels.Row())
    channels_.push_back(
        {Text(*channels, 0), Text(*channels, 1), Text(*channels, 2), Text(*channels, 3)});
}

void NotificationScheduler::MigrateJson(const std::string& jsonPath) {
  std::error_code ec;
  {
    // A run that stopped after the copy and before the old file went away copied it already.
    Stmt done(*this, "SELECT 1 FROM meta WHERE key = 'migrated'");
    if (done.Row()) {
      fs::remove(jsonPath, ec);
      return;
    }
  }
  json j;
  try {
    std::ifstream in(jsonPath);
    j = json::parse(in);
    std::vector<ScheduledNotification> all;
    for (const auto& n : j.value("notifications", json::array())) all.push_back(FromJson(n));
    std::vector<NotificationChannel> channels;
    for (const auto& c : j.value("channels", json::array()))
      channels.push_back({c.value("id", ""), c.value("name", ""), c.value("description", ""),
                          c.value("importance", "")});
    // Notifications and channels are all parsed before the transaction opens, so a bad entry fails
    // with nothing written. The counters read below can still throw, and the handler then rolls
    // back.
    Begin();
    for (const auto& n : all) {
      PutNotification(n);
      if (n.id >= nextId_ && n.id < INT32_MAX) nextId_ = n.id + 1;
    }
    for (const auto& c : channels) PutChannel(c);
    // The larger value wins: if the highest copied id is 20 and the old counter says 12, the loop
    // has set 21 and 21 stays.
    nextId_ = std::max<int32_t>(nextId_, j.value("nextId", 1));
    deliveredCount_ = std::max(deliveredCount_, j.value("deliveredCount", int64_t{0}));
    available_ = j.value("available", true);
    // The mark is written in the same transaction as the copied rows, so the two are stored
    // together or not at all.
    PutMeta("migrated", 1);
  } catch (const std::exception& e) {
    if (inTransaction_) Exec("ROLLBACK");
    inTransaction_ = false;
    savePending_ = false;
    // Moving the file aside also keeps the next start from trying the same migration again.
    fs::rename(jsonPath, jsonPath + ".damaged", ec);
    Warn(fmt::format("{} could not be read ({}); kept as {}.damaged, starting empty", jsonPath,
                     e.what(), jsonPath));
    return;
  }
  Commit();
  // The old file goes only once its content is committed here.
  fs::remove(jsonPath, ec);
}

// The callback registered by Save captures this, so it is dropped first and its pending work is
// committed here instead. Statements are finalized before the close because sqlite3_close refuses
// a connection that still has any.
NotificationScheduler::~NotificationScheduler() {
  std::lock_guard lock(mu_);
  engine::DropActionEnd(this);
  if (inTransaction_) Commit();
  for (auto& [sql, s] : statements_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

// Calls may be repeated: later ones join the open transaction, as SQLite does not nest BEGIN.
// IMMEDIATE takes the write lock now, so any wait for another connection happens before the first
// change rather than midway.
void NotificationScheduler::Begin() {
  if (inTransaction_) return;
  inTransaction_ = Exec("BEGIN IMMEDIATE");
}

void NotificationScheduler::Save() {
  // Inside a user action the changes are committed once, when the action ends.
  if (!engine::InAction()) return Commit();
  // One callback per action is enough, because later changes join the same open transaction.
  if (savePending_) return;
  savePending_ = true;
  // The callback runs outside the call that registered it, so it takes the lock itself. It checks
  // the flag again because a commit made in the meantime has cleared it.
  engine::AtActionEnd(this, [this] {
    std::lock_guard lock(mu_);
    if (savePending_) Commit();
  });
}

// Ends the open transaction, adding the counters to it so that they are stored with the rows they
// describe. Without an open transaction it writes nothing.
void NotificationScheduler::Commit() {
  savePending_ = false;
  if (!inTransaction_) return;
  // Cancelled notifications stay listed for inspection, but only the latest ones: otherwise
  // they grow by five at every launch. Ids are never reused anyway.
  if (std::exchange(cancelledGrew_, false)) {
    Stmt trim(*this,
              "DELETE FROM notifications WHERE state = 'cancelled' AND id < (SELECT id FROM "
              "notifications WHERE state = 'cancelled' ORDER BY id DESC LIMIT 1 OFFSET ?1)");
    // Offset 199 picks the 200th newest cancelled id. With cancelled ids 1 to 205 that is 6, so 1
    // to 5 are deleted. With fewer than 200 the subquery gives NULL, the comparison is not true
    // for any row, and nothing goes.
    trim.Bind(1, int64_t{kKeptCancelled - 1}).Run();
  }
  PutMeta("nextId", nextId_);
  PutMeta("deliveredCount", deliveredCount_);
  PutMeta("available", available_ ? 1 : 0);
  inTransaction_ = false;
  if (auto r = Run("COMMIT"); !r) {
    Warn(fmt::format("{}: cannot commit ({})", path_, r.error()));
    // Closes the failed transaction so that a later BEGIN can work. The counters in memory are not
    // wound back, so ids already returned are not issued again in this run.
    Exec("ROLLBACK");
  }
}

void NotificationScheduler::PutMeta(const char* key, int64_t value) {
  Stmt put(*this,
           "INSERT INTO meta(key, value) VALUES(?1, ?2) "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // The key is wrapped because a plain const char* converts equally well to the string and the
  // optional overload of Bind, which would not compile.
  put.Bind(1, std::string(key)).Bind(2, value).Run();
}

// Writes the whole row, replacing one with the same id. Parameters 1 to 11 follow
// KW_NOTIF_COLUMNS, and bindings add up over the separate put lines until Run. It opens no
// transaction; the caller calls Begin first.
void NotificationScheduler::PutNotification(const ScheduledNotification& n) {
  Stmt put(*this, "INSERT OR REPLACE INTO notifications(" KW_NOTIF_COLUMNS
                  ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  put.Bind(1, n.id).Bind(2, n.channel).Bind(3, n.content.title).Bind(4, n.content.text);
  put.Bind(5, n.content.fireTime.Ticks()).Bind(6, n.content.smallIcon).Bind(7, n.content.largeIcon);
  put.Bind(8, n.content.style)
      .Bind(9, n.content.intentData)
      .Bind(10, std::string(StateName(n.state)));
  if (!put.Bind(11, n.deliveredOrder).Run())
    Warn(fmt::format("cannot store notification {}: {}", n.id, sqlite3_errmsg(db_)));
  if (n.state == NotificationState::Cancelled) cancelledGrew_ = true;
}

// The delivery order is overwritten too, so a caller that wants to keep it must pass the old
// value. An id with no row changes nothing.
void NotificationScheduler::SetState(int32_t id, NotificationState state, int64_t deliveredOrder) {
  Stmt set(*this, "UPDATE notifications SET state = ?2, delivered_order = ?3 WHERE id = ?1");
  set.Bind(1, id).Bind(2, std::string(StateName(state))).Bind(3, deliveredOrder).Run();
  if (state == NotificationState::Cancelled) cancelledGrew_ = true;
}

// The query must select KW_NOTIF_COLUMNS, as FromRow reads by position. For a query without a
// parameter the bind fails with a range error that Bind ignores, so the argument has no effect.
std::vector<ScheduledNotification> NotificationScheduler::Select(const char* sql, int64_t arg) {
  std::vector<ScheduledNotification> out;
  Stmt q(*this, sql);
  q.Bind(1, arg);
  while (q.Row()) out.push_back(FromRow(*q));
  return out;
}

// Expects mu_ to be held and does not deliver due notifications, so callers that need a current
// state call DeliverDueLocked first.
std::optional<ScheduledNotification> NotificationScheduler::FindLocked(int32_t id) {
  auto found = Select("SELECT " KW_NOTIF_COLUMNS " FROM notifications WHERE id = ?1", id);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

void NotificationScheduler::DeliverDueLocked() {
  auto* rt = engine::Runtime::TryCurrent();
  // Without a clock nothing can fall due, and scheduled rows simply stay as they are.
  if (!rt || !rt->clock) return;
  // Several may have fallen due while nobody looked: they arrive in the order of their times.
  std::vector<int32_t> due;
  {
    // Ids are collected and the query closed before any update, because SetState changes the very
    // index entries this query walks.
    Stmt q(*this,
           "SELECT id FROM notifications WHERE state = 'scheduled' AND fire_ticks <= ?1 "
           "ORDER BY fire_ticks, id");
    q.Bind(1, rt->clock->Now().Ticks());
    while (q.Row()) due.push_back(sqlite3_column_int(*q, 0));
  }
  // Leaving here keeps plain reads from opening a write transaction when there is nothing to
  // deliver.
  if (due.empty()) return;
  Begin();
  // The running count doubles as the delivery order. With a count of 7, id 12 due at tick 100 and
  // id 9 due at tick 200, id 12 gets 8 and id 9 gets 9.
  for (int32_t id : due) SetState(id, NotificationState::Delivered, ++deliveredCount_);
  Save();
}

void NotificationScheduler::DeliverDue() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
}

void NotificationScheduler::RegisterChannel(const NotificationChannel& channel) {
  std::lock_guard lock(mu_);
  Note("register-channel " + channel.id);
  Begin();
  PutChannel(channel);
  Save();
}

// Updates both the list in memory, which Channels and Send read, and the table it is loaded from.
// A known id is replaced in place, so its position does not change.
void NotificationScheduler::PutChannel(const NotificationChannel& channel) {
  auto it = std::find_if(channels_.begin(), channels_.end(),
                         [&](const auto& c) { return c.id == channel.id; });
  if (it != channels_.end()) *it = channel;
  else channels_.push_back(channel);
  Stmt put(*this,
           "INSERT INTO channels(id, name, description, importance) VALUES(?1, ?2, ?3, ?4) "
           "ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
           "description = excluded.description, importance = excluded.importance");
  put.Bind(1, channel.id).Bind(2, channel.name).Bind(3, channel.description);
  put.Bind(4, channel.importance).Run();
}

void NotificationScheduler::Initialize() {
  std::lock_guard lock(mu_);
  Note("initialize");
  initialized_ = true;
  DeliverDueLocked();
}

// Returns the new id, or -1 when sending is off or the ids have run out.
int32_t NotificationScheduler::Send(const NotificationContent& content,
                                    const std::string& channelId) {
  std::lock_guard lock(mu_);
  // Older ones already due take their delivery numbers before the new one is stored, even if the
  // new one carries an earlier fire time.
  DeliverDueLocked();
  if (!available_) {
    Note("send refused (unavailable)");
    return -1;
  }
  // Stopping one short of the top keeps the increment below from overflowing.
  if (nextId_ == INT32_MAX) {
    Warn("no ids left to issue");
    return -1;
  }
  // An unregistered channel only brings a warning; the notification is still stored and gets an
  // id.
  if (std::none_of(channels_.begin(), channels_.end(),
                   [&](const auto& c) { return c.id == channelId; }))
    Warn(fmt::format("sent on channel {} which was never registered", channelId));
  ScheduledNotification n;
  n.id = nextId_++;
  n.channel = channelId;
  n.content = content;
  Begin();
  PutNotification(n);
  Note(fmt::format("send {} channel={}", n.id, channelId));
  // A fire time already past is shown at once.
  DeliverDueLocked();
  // If the delivery above has already committed, no transaction is open and this does nothing.
  Save();
  return n.id;
}

// Being unavailable hides every state, even for ids that exist. Otherwise a cancelled id and one
// with no row both give Unknown, so callers cannot tell them apart.
NotificationStatus NotificationScheduler::Status(int32_t id) {
  std::lock_guard lock(mu_);
  Note(fmt::format("status {}", id));
  if (!available_) return NotificationStatus::Unavailable;
  DeliverDueLocked();
  Stmt q(*this, "SELECT state FROM notifications WHERE id = ?1");
  q.Bind(1, id);
  if (!q.Row()) return NotificationStatus::Unknown;
  switch (ParseState(Text(*q, 0)).value_or(NotificationState::Cancelled)) {
    case NotificationState::Scheduled:
      return NotificationStatus::Scheduled;
    case NotificationState::Delivered:
      return NotificationStatus::Delivered;
    case NotificationState::Cancelled:
      return NotificationStatus::Unknown;
  }
  return NotificationStatus::Unknown;
}

void NotificationScheduler::Cancel(int32_t id) {
  std::lock_guard lock(mu_);
  Note(fmt::format("cancel {}", id));
  DeliverDueLocked();
  // Looked up after delivery, so one that has just fallen due counts as delivered before it is
  // cancelled and keeps its delivery number.
  const auto n = FindLocked(id);
  if (!n || n->state == NotificationState::Cancelled) return;
  // A scheduled one will not fire; a shown one leaves the shade.
  Begin();
  SetState(id, NotificationState::Cancelled, n->deliveredOrder);
  Save();
}

// Sorted by id, unlike Delivered, which follows the order of delivery.
std::vector<int32_t> NotificationScheduler::DeliveredIds() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  std::vector<int32_t> ids;
  Stmt q(*this, "SELECT id FROM notifications WHERE state = 'delivered' ORDER BY id");
  while (q.Row()) ids.push_back(sqlite3_column_int(*q, 0));
  return ids;
}

// Only the id is remembered, so the row is read afresh and shows its present state. If it has been
// forgotten since, the result is nullopt.
std::optional<ScheduledNotification> NotificationScheduler::LastNotificationIntent() {
  std::lock_guard lock(mu_);
  Note("last-intent");
  if (!openedFrom_) return std::nullopt;
  return FindLocked(*openedFrom_);
}

std::vector<int32_t> NotificationScheduler::ScheduledIds() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  std::vector<int32_t> ids;
  Stmt q(*this, "SELECT id FROM notifications WHERE state = 'scheduled' ORDER BY id");
  while (q.Row()) ids.push_back(sqlite3_column_int(*q, 0));
  return ids;
}

// Includes cancelled ones that have not yet been trimmed.
std::vector<ScheduledNotification> NotificationScheduler::All() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  return Select("SELECT " KW_NOTIF_COLUMNS " FROM notifications ORDER BY id");
}

std::vector<ScheduledNotification> NotificationScheduler::Delivered() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  return Select("SELECT " KW_NOTIF_COLUMNS
                " FROM notifications WHERE state = 'delivered' ORDER BY delivered_order");
}

std::optional<ScheduledNotification> NotificationScheduler::Find(int32_t id) {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  return FindLocked(id);
}

std::vector<NotificationChannel> NotificationScheduler::Channels() {
  std::lock_guard lock(mu_);
  return channels_;
}

// Hands over the recorded operations and leaves the list empty, so each one is returned once.
std::vector<std::string> NotificationScheduler::DrainReceived() {
  std::lock_guard lock(mu_);
  return std::exchange(received_, {});
}

// Accepts "latest" or an id, and the notification must be delivered. The choice takes effect at
// the next OnLaunch; a refused call leaves an earlier choice in place.
engine::Result<> NotificationScheduler::OpenFrom(const std::string& which) {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  std::optional<ScheduledNotification> target;
  if (which == "latest") {
    auto latest = Select("SELECT " KW_NOTIF_COLUMNS
                         " FROM notifications WHERE state = "
                         "'delivered' ORDER BY delivered_order DESC LIMIT 1");
    if (!latest.empty()) target = std::move(latest.front());
    if (!target) {
      return engine::Fail("no notification has been delivered");
    }
  } else {
    const auto id = engine::ParseDecimal(which);
    if (!id) {
      return engine::Fail(fmt::format("'{}' is not a notification id (a number or latest)", which));
    }
    target = FindLocked(*id);
    if (!target) {
      return engine::Fail(fmt::format("no notification {}", *id));
    }
    if (target->state != NotificationState::Delivered) {
      return engine::Fail(
          fmt::format("notification {} is {}, not delivered", *id, StateName(target->state)));
    }
  }
  pendingOpen_ = target->id;
  return {};
}

void NotificationScheduler::OnLaunch() {
  std::lock_guard lock(mu_);
  // The exchange uses up the choice, so it counts for one launch. A launch with nothing pending
  // clears the notification of the launch before.
  openedFrom_ = std::exchange(pendingOpen_, std::nullopt);
  initialized_ = false;
}

// pendingOpen_ is left alone, so a notification chosen before the app quits still opens the next
// launch.
void NotificationScheduler::OnQuit() {
  std::lock_guard lock(mu_);
  openedFrom_.reset();
}

engine::Result<> NotificationScheduler::Apply(const std::string& key,
                                              const std::vector<std::string>& values) {
  std::lock_guard lock(mu_);
  if (key == "available") {
    if (values.size() == 1 && (values[0] == "on" || values[0] == "off")) {
      available_ = values[0] == "on";
      // No row changes here, but Commit stores the flag only inside an open transaction, so one is
      // opened for it.
      Begin();
      Save();
      return {};
    }
    return engine::Fail("expected available on|off");
  }
  if (key == "forget") {
    // The phone lost track of notifications (a reboot, cleared data): their status is unknown.
    if (values.size() == 1 && values[0] == "all") {
      // The id counter is not reset, so new notifications do not take over forgotten ids.
      Begin();
      Exec("DELETE FROM notifications");
      Save();
      return {};
    }
    // Exactly one value is accepted; none or several lead to the same error as text that is not a
    // number.
    const auto id = values.size() == 1 ? engine::ParseDecimal(values[0]) : std::nullopt;
    if (!id) {
      return engine::Fail("expected forget ID|all");
    }
    Begin();
    Stmt forget(*this, "DELETE FROM notifications WHERE id = ?1");
    // An id with no row deletes nothing and still counts as success.
    forget.Bind(1, *id).Run();
    Save();
    return {};
  }
  return engine::Fail(fmt::format("unknown setting '{}' (available, forget)", key));
}

// Describes the keys handled by Apply and must be kept in step with it.
std::vector<std::string> NotificationScheduler::SettingsHelp() const {
  return {
      "available on|off — off: sends are refused (id -1) and every status is Unavailable",
      "forget ID|all — the phone loses those notifications: their status becomes Unknown",
  };
}

NotificationScheduler* CurrentNotificationScheduler() {
  return FindService<NotificationScheduler>();
}

}  // namespace kinwell::services
