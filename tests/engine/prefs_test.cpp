#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using kinwell::engine::Logger;
using kinwell::engine::OpenSqlitePrefStore;
using kinwell::engine::PrefsAction;
using kinwell::engine::PrefsOpenError;
using kinwell::engine::PrefStore;
using kinwell::engine::Runtime;
using kinwell::engine::RuntimeScope;
using kinwell::engine::SaveError;

namespace {

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Built by append: gcc 12 warns falsely (-Wrestrict) on "k" + std::to_string(i).
std::string Key(char prefix, size_t i) {
  std::string s(1, prefix);
  s += std::to_string(i);
  return s;
}

// A second, raw connection to the same file, as another process would see it.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  int Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // The committed int under `key`, or -1 when absent.
  int64_t Int(const std::string& key) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
  }
  // The first column of the first row of `sql`, or -1.
  int64_t Number(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
  }

 private:
  sqlite3* db_ = nullptr;
};

class PrefsSqlite : public ::testing::Test {
 protected:
  std::unique_ptr<PrefStore> Open() { return OpenSqlitePrefStore(path_); }

  kinwell::test::TempDir tmp_{"kinwell-prefs"};
  const fs::path& dir_ = tmp_.path;
  const std::string path_ = tmp_.Sub("prefs.sqlite3");
};

// Runs `body` in a forked child; its returned text (empty for success) comes back here.
// Used where the child changes process-wide limits or must not share our SQLite handles.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    try {
      out = body();
    } catch (const std::exception& e) {
      out = std::string("threw: ") + e.what();
    }
    if (!out.empty()) (void)!write(fds[1], out.data(), out.size());
    _exit(0);
  }
  close(fds[1]);
  std::string msg;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child died, status " + std::to_string(status) + ": " + msg;
  return msg;
}

}  // namespace

TEST_F(PrefsSqlite, FreshStoreGivesDefaultsAndMismatchedTypesGiveDefaults) {
  auto store = Open();
  EXPECT_TRUE(store->Sorted().empty());
  EXPECT_EQ(store->GetInt("missing", 7), 7);
  EXPECT_EQ(store->GetString("missing", "d"), "d");

  store->SetInt("n", 3);
  store->SetFloat("f", 2.5f);
  store->SetString("s", "x");
  store.reset();
  store = Open();
  EXPECT_EQ(store->GetFloat("n", -1.f), -1.f);
  EXPECT_EQ(store->GetString("n", "d"), "d");
  EXPECT_EQ(store->GetInt("f", -1), -1);
  EXPECT_EQ(store->GetInt("s", -1), -1);
  EXPECT_EQ(store->GetFloat("s", -1.f), -1.f);
  EXPECT_EQ(store->GetInt("n", 0), 3);
}

TEST_F(PrefsSqlite, ValuesRoundTripExactlyAcrossReopen) {
  const std::vector<int32_t> ints = {0, -1, 228, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()};
  const std::vector<float> floats = {1.75f,
                                     101.2f,
                                     0.1f,
                                     -0.0f,
                                     3.4028235e38f,
                                     1e-45f,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
  const std::vector<std::string> texts = {"", "plain", "ünïcødé ✓", std::string("nul\0inside", 10),
                                          std::string(100000, 'z')};
  const std::vector<std::string> keys = {"ChannelCreated: default_id228", "with space", "",
                                         "quote'\"; DROP TABLE prefs;--"};
  {
    auto store = Open();
    for (size_t i = 0; i < ints.size(); ++i) store->SetInt(Key('i', i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store->SetFloat(Key('f', i), floats[i]);
    for (size_t i = 0; i < texts.size(); ++i) store->SetString(Key('t', i), texts[i]);
    for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int32_t>(i));
    // A key rewritten with another type keeps only the last one.
    store->SetInt("retyped", 1);
    store->SetString("retyped", "now text");
  }
  auto store = Open();
  for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store->GetInt(Key('i', i), 1), ints[i]);
  for (size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(Bits(store->GetFloat(Key('f', i), 9.f)), Bits(floats[i])) << floats[i];
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(store->GetString(Key('t', i), "?"), texts[i]) << i;
  }
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int32_t>(i)) << keys[i];
  EXPECT_EQ(store->GetString("retyped", "?"), "now text");
  EXPECT_EQ(store->GetInt("retyped", -1), -1);
  EXPECT_EQ(store->Sorted().size(), ints.size() + floats.size() + texts.size() + keys.size() + 1);
}

TEST_F(PrefsSqlite, WritesOutsideAnActionAreCommittedAtOnce) {
  auto store = Open();
  RawDb other(path_);
  store->SetInt("a", 5);
  EXPECT_EQ(other.Int("a"), 5);
}

TEST_F(PrefsSqlite, ActionWritesLandTogetherWhenTheOutermostActionEnds) {
  auto store = Open();
  RawDb other(path_);
  {
    PrefsAction outer(store.get());
    store->SetInt("a", 1);
    {
      PrefsAction inner(store.get());
      store->SetInt("b", 2);
    }
    store->SetInt("c", 3);
    // The cache is current; nothing is committed yet.
    EXPECT_EQ(store->GetInt("b", 0), 2);
    EXPECT_EQ(other.Int("a"), -1);
    EXPECT_EQ(other.Int("b"), -1);
  }
  EXPECT_EQ(other.Int("a"), 1);
  EXPECT_EQ(other.Int("b"), 2);
  EXPECT_EQ(other.Int("c"), 3);
}

TEST_F(PrefsSqlite, AnActionHoldsTheWriteLockOnlyOnceItWrites) {
  auto store = Open();
  RawDb other(path_);
  PrefsAction action(store.get());
  // No write yet: another writer is not blocked.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  store->SetInt("a", 1);
  EXPECT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_BUSY);
}

TEST_F(PrefsSqlite, AnActionStillOpenAtCloseIsRolledBack) {
  {
    auto store = Open();
    store->SetInt("kept", 1);
    store->BeginAction();
    store->SetInt("kept", 2);
    store->SetInt("lost", 3);
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("kept", 0), 1);
  EXPECT_FALSE(store->HasKey("lost"));
}

// The check at open runs only when a write-ahead log is left over: a clean close removes it.
// The log stays from one run to the next, so the first commits of a run overwrite its blocks
// instead of growing it; a clean close leaves it holding no page (only a crash leaves pages to
// replay and a store to check), and a log grown by a large action is cut back.
TEST_F(PrefsSqlite, TheLogIsKeptAcrossRunsAndOnlyACrashLeavesPagesInIt) {
  constexpr auto kKeep = kinwell::engine::LogAtClose::Keep;
  const fs::path wal = path_ + "-wal";
  auto header = [&] { return kinwell::test::ReadFile(wal.string()).substr(0, 32); };
  {
    // A store closed by an earlier build (or opened once by an export): no log beside it.
    auto store = OpenSqlitePrefStore(path_);
    store->SetInt("a", 1);
  }
  fs::remove(wal);
  {
    auto store = OpenSqlitePrefStore(path_, kKeep);
    EXPECT_EQ(store->GetInt("a", 0), 1);
    store->SetInt("a", 2);
    EXPECT_NE(header(), std::string(32, '\0'));  // a crash now would leave it
    fs::copy_file(path_, path_ + ".crash");
    fs::copy_file(wal, path_ + ".crash-wal");
  }
  ASSERT_TRUE(fs::exists(wal));
  const auto kept = fs::file_size(wal);
  EXPECT_GT(kept, 4096u);
  EXPECT_EQ(header(), std::string(32, '\0'));
  // The crash image opens with the write in it; the cleanly closed store reads its own file.
  EXPECT_EQ(OpenSqlitePrefStore(path_ + ".crash", kKeep)->GetInt("a", 0), 2);
  EXPECT_EQ(OpenSqlitePrefStore(path_, kKeep)->GetInt("a", 0), 2);
  EXPECT_EQ(fs::file_size(wal), kept);

  // Another store put in its place (a copy taken back by hand) is not changed by the old log.
  {
    auto other = OpenSqlitePrefStore(path_ + ".other");
    other->SetInt("a", 7);
  }
  fs::remove(path_ + ".other-wal");
  fs::copy_file(path_ + ".other", path_, fs::copy_options::overwrite_existing);
  EXPECT_EQ(OpenSqlitePrefStore(path_, kKeep)->GetInt("a", 0), 7);

  // One large action grows the log past what is kept; the close cuts it back.
  {
    auto store = OpenSqlitePrefStore(path_, kKeep);
    PrefsAction action(store.get());
    for (int i = 0; i < 2000; ++i)
      store->SetString("big" + std::to_string(i), std::string(1000, 'x'));
  }
  EXPECT_LE(fs::file_size(wal), 1u << 20);
  EXPECT_EQ(header(), std::string(32, '\0'));
  EXPECT_EQ(OpenSqlitePrefStore(path_, kKeep)->GetString("big1999", "").size(), 1000u);
  // Opened once by another command, the store is left with no log again.
  OpenSqlitePrefStore(path_)->SetInt("a", 8);
  EXPECT_FALSE(fs::exists(wal));
}

// A refused store stays refused: closing the refused connection used to checkpoint the
// crash's log into the damaged file and delete it, so the second start skipped the check.
TEST_F(PrefsSqlite, ADamagedStoreWithAKilledRunsLogStaysRefusedAndUntouched) {
  OpenSqlitePrefStore(path_)->SetInt("a", 1);
  {
    // Page 3 holds the key index; the killed run below writes only the hug log's pages.
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2 * 4096);
    f << std::string(16, '\xff');
  }
  ASSERT_EQ(InChild([&]() -> std::string {
              kinwell::engine::HugLogRow row;
              row.atMs = 1;
              row.kind = "simple";
              row.label = "Mom";
              // Never closed: the process ends as a SIGKILL would end it.
              if (OpenSqlitePrefStore(path_).release()->AppendHug(row) == 0) return "no hug";
              return "";
            }),
            "");
  const std::string wal = path_ + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  const std::string store = kinwell::test::ReadFile(path_), log = kinwell::test::ReadFile(wal);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    try {
      OpenSqlitePrefStore(path_);
      ADD_FAILURE() << "a damaged store opened";
    } catch (const PrefsOpenError& e) {
      EXPECT_NE(std::string(e.what()).find("database is damaged"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(kinwell::test::ReadFile(path_) == store) << "the store changed";
    EXPECT_TRUE(kinwell::test::ReadFile(wal) == log) << "the log changed or went";
  }
}

TEST_F(PrefsSqlite, BrokenStoresRefuseToOpenAndAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // returns the path to open
    const char* reason;
  };
  auto dbWith = [](const fs::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    return p.string();
  };
  const std::vector<Case> cases = {
      {"missing directory",
       [](const fs::path& d) { return (d / "nope" / "prefs.sqlite3").string(); },
       "unable to open database file"},
      {"path is a directory",
       [](const fs::path& d) {
         fs::create_directory(d / "prefs.sqlite3");
         return (d / "prefs.sqlite3").string();
       },
       "unable to open database file"},
      {"garbage bytes",
       [](const fs::path& d) {
         std::ofstream(d / "prefs.sqlite3", std::ios::binary)
             << std::string(8192, '\x5a') << "tail";
         return (d / "prefs.sqlite3").string();
       },
       "file is not a database"},
      {"other tables only",
       [&](const fs::path& d) { return dbWith(d / "prefs.sqlite3", "CREATE TABLE scores(x)"); },
       "no prefs table"},
      {"prefs table of another shape",
       [&](const fs::path& d) {
         return dbWith(d / "prefs.sqlite3", "CREATE TABLE prefs(name TEXT PRIMARY KEY, v)");
       },
       "other columns"},
      {"unknown kind",
       [&](const fs::path& d) {
         return dbWith(
             d / "prefs.sqlite3",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
             "INSERT INTO prefs VALUES('a', 0, 1), ('odd', 7, 1)");
       },
       "key 'odd' holds a malformed value"},
      {"int out of range",
       [&](const fs::path& d) {
         return dbWith(
             d / "prefs.sqlite3",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
             "INSERT INTO prefs VALUES('big', 0, 4294967296)");
       },
       "key 'big' holds a malformed value"},
      {"damaged key index after a run that did not close the store",
       [](const fs::path& d) {
         const fs::path p = d / "prefs.sqlite3";
         OpenSqlitePrefStore(p.string())->SetInt("a", 1);
         // Page 3 holds the key index; scribble over its header.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(2 * 4096);
         f << std::string(16, '\xff');
         std::ofstream(d / "prefs.sqlite3-wal");  // what a crash leaves behind
         return p.string();
       },
       "database is damaged: Page 3"},
      {"float stored as real",
       [&](const fs::path& d) {
         return dbWith(
             d / "prefs.sqlite3",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
             "INSERT INTO prefs VALUES('f', 1, 1.5)");
       },
       "key 'f' holds a malformed value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = c.make(dir_);
    const bool isFile = fs::is_regular_file(path);
    const std::string before = isFile ? kinwell::test::ReadFile(path) : "";
    try {
      OpenSqlitePrefStore(path);
      ADD_FAILURE() << "opened";
    } catch (const PrefsOpenError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("cannot open preference store " + path + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    }
    if (isFile) {
      EXPECT_TRUE(kinwell::test::ReadFile(path) == before) << "file changed";
    }
  }
}

// Disk full mid-run: writes fail, nothing throws, errors are logged, a failed action leaves
// nothing behind on disk nor in the cache (what is read is what is stored), and writes succeed
// again once there is room.
// A small action first fails at its commit; a large one fails mid-action, when SQLite spills
// its page cache to the log before the commit (the first action fits, later ones are bigger
// than the limit and the page cache together).
TEST_F(PrefsSqlite, FailingWritesAreLoggedAndNeverLandHalfAnAction) {
  struct Case {
    size_t firstBlob;
    size_t laterBlob;
    rlim_t fileLimit;
    const char* expectedLog;
  };
  constexpr size_t kMiB = 1024 * 1024;
  for (const Case& c : {Case{64 * 1024, 64 * 1024, 256 * 1024, "cannot commit an action"},
                        Case{3 * kMiB, 9 * kMiB, 4 * kMiB, "cannot save 'blob'"}}) {
    SCOPED_TRACE(c.expectedLog);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    auto blobFor = [&](int32_t i) {
      return std::string(i == 1 ? c.firstBlob : c.laterBlob, static_cast<char>('a' + i));
    };
    constexpr int kActions = 12;
    const std::string path = path_;
    const std::string failure = InChild([&]() -> std::string {
      Logger log;
      log.SetStderr(false);
      Runtime rt;
      rt.log = &log;
      RuntimeScope scope(&rt);
      auto store = OpenSqlitePrefStore(path);
      store->SetInt("k0", 0);

      // Past this size every file write fails (EFBIG), which SQLite sees as an I/O error.
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{};
      getrlimit(RLIMIT_FSIZE, &lim);
      const rlim_t saved = lim.rlim_cur;
      lim.rlim_cur = c.fileLimit;
      setrlimit(RLIMIT_FSIZE, &lim);
      for (int32_t i = 1; i <= kActions; ++i) {
        PrefsAction action(store.get());
        store->SetInt("k0", i);
        store->SetString("blob", blobFor(i));
        store->SetInt("k1", i);
      }
      store->SetString("single", blobFor(0));
      const auto lines = log.Peek();
      bool sawExpected = false;
      for (const auto& l : lines) {
        if (l.rfind("[error] preference store " + path + ": ", 0) != 0)
          return "unexpected log line: " + l;
        sawExpected = sawExpected || l.find(c.expectedLog) != std::string::npos;
      }
      if (!sawExpected) return "no error of the expected kind logged";

      lim.rlim_cur = saved;
      setrlimit(RLIMIT_FSIZE, &lim);
      {
        auto disk = OpenSqlitePrefStore(path);
        if (store->GetInt("k0", -1) != disk->GetInt("k0", -2) ||
            store->GetInt("k1", -1) != disk->GetInt("k1", -2) ||
            store->GetString("blob", "cache") != disk->GetString("blob", "disk"))
          return "the cache differs from the store";
        if (store->HasKey("single")) return "a failed lone write stayed in the cache";
      }
      store->SetInt("after", 1);
      if (log.Drain().size() != lines.size()) return "write failed after room came back";
      return "";
    });
    ASSERT_EQ(failure, "");

    auto store = Open();
    const int32_t k0 = store->GetInt("k0", -1);
    EXPECT_GE(k0, 1) << "no action fitted";
    EXPECT_LT(k0, kActions) << "no write failed";
    EXPECT_EQ(store->GetInt("k1", -1), k0);
    EXPECT_TRUE(store->GetString("blob", "") == blobFor(k0));
    EXPECT_FALSE(store->HasKey("single"));
    EXPECT_EQ(store->GetInt("after", 0), 1);
  }
}

// A child writes actions of seven equal values as fast as it can and is killed at random
// points; every reopen must see whole actions only, never older than one already reported.
TEST_F(PrefsSqlite, KilledMidActionKeepsEveryCommittedActionWhole) {
  constexpr size_t kKeys = 7;
  std::mt19937 rng(std::random_device{}());
  int32_t floor = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  for (; rounds < 8 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      try {
        auto store = OpenSqlitePrefStore(path_);
        for (int32_t n = store->GetInt("k0", 0) + 1;; ++n) {
          {
            PrefsAction action(store.get());
            for (size_t k = 0; k < kKeys; ++k) store->SetInt(Key('k', k), n);
          }
          if (write(fds[1], &n, sizeof n) != sizeof n) _exit(2);
        }
      } catch (...) {
        _exit(1);
      }
    }
    close(fds[1]);
    // Let it commit a random number of actions, then kill it somewhere in the next ones.
    const int wanted = std::uniform_int_distribution<int>(1, 20)(rng);
    int32_t reported = floor;
    for (int got = 0; got < wanted; ++got) {
      if (read(fds[0], &reported, sizeof reported) != sizeof reported) break;
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early, status " << status;

    auto store = Open();
    const int32_t v = store->GetInt("k0", -1);
    for (size_t k = 1; k < kKeys; ++k)
      ASSERT_EQ(store->GetInt(Key('k', k), -1), v) << "round " << rounds;
    ASSERT_GE(v, reported) << "a reported action was lost";
    floor = v;
  }
  EXPECT_GT(floor, 0);
  EXPECT_GE(rounds, 3);
}

// Text another program stored with broken bytes is read repaired, with a warning naming the
// key; its bytes stay on disk until the key is written again. A thrown action and a failed
// lone write leave the cache as the store is, new keys included.
TEST_F(PrefsSqlite, BrokenStoredTextIsRepairedAtReadAndRollbacksRestoreTheCache) {
  Logger log;
  log.SetStderr(false);
  Runtime rt;
  rt.log = &log;
  RuntimeScope scope(&rt);
  Open()->SetString("seed", "x");
  {
    RawDb raw(path_);
    ASSERT_EQ(
        raw.Exec(
            "INSERT INTO prefs VALUES('HugPersonLastLabel-Mom', 2, CAST(X'416E6EFFC3' AS TEXT))"),
        SQLITE_OK);
  }
  auto store = Open();
  EXPECT_EQ(store->GetString("HugPersonLastLabel-Mom", ""), "Ann\xEF\xBF\xBD\xEF\xBF\xBD");
  const auto lines = log.Drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("HugPersonLastLabel-Mom"), std::string::npos) << lines[0];

  store->BeginAction();
  store->SetString("seed", "changed");
  store->SetString("fresh", "new key");
  store->FailAction("thrown");
  const kinwell::engine::Result<> r = store->EndAction();
  EXPECT_EQ(kinwell::engine::SaveErrorOf(r), SaveError::Thrown);
  EXPECT_EQ(store->GetString("seed", ""), "x");
  EXPECT_FALSE(store->HasKey("fresh"));
  EXPECT_EQ(Open()->GetString("seed", ""), "x");
  EXPECT_FALSE(Open()->HasKey("fresh"));
}

namespace {

kinwell::engine::HugLogRow Hug(int64_t atMs, const std::string& label, int32_t rel = 1) {
  kinwell::engine::HugLogRow r;
  r.atMs = atMs;
  r.taskId = 7;
  r.kind = "simple";
  r.relationship = rel;
  r.label = label;
  r.avatar = 3;
  return r;
}

// A store written by the version before the hug log (schema 0, only the prefs table).
const fs::path kVersion0Store =
    fs::path(KINWELL_SOURCE_DIR) / "tests/engine/fixtures/prefs_v0.sqlite3";

}  // namespace

// A hug's task write and its log row are one commit: both or neither.
TEST_F(PrefsSqlite, AHugAndItsLogRowLandInOneCommit) {
  auto store = Open();
  RawDb other(path_);
  int64_t id = 0;
  {
    PrefsAction action(store.get());
    store->SetInt("TaskProgress", 1);
    id = store->AppendHug(Hug(1000, "Mom"));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(store->FindHug(id));  // the action reads its own row
    EXPECT_EQ(other.Number("SELECT count(*) FROM hug_log"), 0);
  }
  EXPECT_EQ(other.Number("SELECT count(*) FROM hug_log"), 1);
  EXPECT_EQ(other.Int("TaskProgress"), 1);

  // A failed action takes both back, on disk and in what the store reads.
  {
    PrefsAction action(store.get());
    store->SetInt("TaskProgress", 2);
    EXPECT_GT(store->AppendHug(Hug(2000, "Mom")), 0);
    store->FailAction("test");
  }
  EXPECT_EQ(other.Number("SELECT count(*) FROM hug_log"), 1);
  EXPECT_EQ(store->AllHugs().size(), 1u);
  EXPECT_EQ(store->GetInt("TaskProgress", 0), 1);

  // Taken back and cleared, also across a reopen.
  store->AppendHug(Hug(3000, "Dad", 2));
  store->RemoveHug(id);
  store.reset();
  store = Open();
  ASSERT_EQ(store->AllHugs().size(), 1u);
  EXPECT_EQ(store->AllHugs()[0].label, "Dad");
  store->ClearHugLog();
  EXPECT_TRUE(store->AllHugs().empty());
}

TEST_F(PrefsSqlite, HugLogReadsGroupPeopleAndDaysAndKeepEveryField) {
  const int64_t day = kinwell::engine::kMsPerDay;
  auto store = Open();
  kinwell::engine::HugLogRow sub = Hug(5 * day + 10, "Grandpa \U0001F474\U0001F3FD", 8);
  sub.kind = "sub";
  sub.parentId = "CTask_39030";
  sub.avatar = 8;
  store->AppendHug(sub);
  for (int64_t at : {5 * day, 5 * day + 1, 9 * day}) store->AppendHug(Hug(at, "Mom"));
  kinwell::engine::HugLogRow later = Hug(9 * day + 5, "Mom");
  later.avatar = 12;
  store->AppendHug(later);
  store->AppendHug(Hug(2 * day, "Anna"));  // another Mom
  store.reset();
  store = Open();

  const auto all = store->AllHugs();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].label, sub.label);
  EXPECT_EQ(all[0].parentId, sub.parentId);
  EXPECT_EQ(all[0].kind, "sub");
  EXPECT_FALSE(all[1].parentId);

  const auto people = store->HugPeople();
  // By relationship, then label.
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].label, "Anna");
  EXPECT_EQ(people[1].label, "Mom");
  EXPECT_EQ(people[1].avatar, 12);  // the latest hug's
  EXPECT_EQ(people[1].lastAtMs, 9 * day + 5);
  EXPECT_EQ(people[2].label, sub.label);
  EXPECT_EQ(people[2].relationship, 8);

  const auto days = store->HugDays(1, "Mom");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, 5);
  EXPECT_EQ(days[0].count, 2);
  EXPECT_EQ(days[1].day, 9);
  EXPECT_EQ(days[1].count, 2);
  EXPECT_TRUE(store->HugDays(1, "mom").empty());
}

// A store from before the log opens with its values and an empty log; one from a later
// version is refused and left as it was.
TEST_F(PrefsSqlite, OlderStoresMigrateAtOpenAndNewerOnesAreRefused) {
  fs::copy_file(kVersion0Store, path_);
  {
    RawDb raw(path_);
    ASSERT_EQ(raw.Number("PRAGMA user_version"), 0);
    ASSERT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name = 'hug_log'"), 0);
  }
  {
    auto store = Open();
    EXPECT_EQ(store->GetString("FirstLaunchDate", ""), "01/05/2025 10:00:00");
    EXPECT_EQ(store->GetString("TasksStored", ""), "1");
    EXPECT_TRUE(store->AllHugs().empty());
    EXPECT_GT(store->AppendHug(Hug(1, "Mom")), 0);
  }
  {
    RawDb raw(path_);
    EXPECT_EQ(raw.Number("PRAGMA user_version"), 2);
    EXPECT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name = 'hug_log_person'"), 1);
    EXPECT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name = 'prefs_parts'"), 1);
  }
  EXPECT_EQ(Open()->AllHugs().size(), 1u);  // a second open migrates nothing again

  { RawDb(path_).Exec("PRAGMA user_version = 3"); }
  const std::string before = kinwell::test::ReadFile(path_);
  try {
    Open();
    ADD_FAILURE() << "a store of schema 3 opened";
  } catch (const PrefsOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("newer version of the app (schema 3"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(kinwell::test::ReadFile(path_), before);
}

// A long text (the id list of 100,000 tasks) is kept in parts, and a write of it rewrites only
// the parts from its first change on: adding an id at its end is a few pages whatever its
// length. Every way it can change reads back whole, across a reopen and a rollback.
TEST_F(PrefsSqlite, LongTextsAreWrittenFromTheirFirstChangeOn) {
  std::string list;
  for (int id = 1; id <= 100'000; ++id) list += (list.empty() ? "" : ",") + std::to_string(id);
  {
    // A store of the version before: the whole list in its row.
    auto store = Open();
    store->SetString("TasksStored", "1");
    RawDb raw(path_);
    ASSERT_EQ(raw.Exec("DROP TABLE prefs_parts; PRAGMA user_version = 1"), SQLITE_OK);
    ASSERT_EQ(raw.Exec("UPDATE prefs SET value = '" + list + "' WHERE key = 'TasksStored'"),
              SQLITE_OK);
  }
  auto store = Open();
  EXPECT_EQ(store->GetString("TasksStored", ""), list);
  struct Step {
    const char* name;
    std::function<void(std::string&)> change;
  };
  const std::vector<Step> steps = {
      {"into parts", [](std::string& t) { t += ",100001"; }},
      {"one id more", [](std::string& t) { t += ",100002"; }},
      {"an id from the middle", [](std::string& t) { t.erase(t.find(",5000,"), 5); }},
      {"a shorter long text", [](std::string& t) { t.resize(t.size() / 3); }},
      {"short", [](std::string& t) { t = "1,2"; }},
      {"long again", [&](std::string& t) { t = list; }},
      {"emoji across a part's end", [](std::string& t) { t.insert(2999, "👵🏽"); }},
  };
  std::string want = list;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(want);
    store->SetString("TasksStored", want);
    EXPECT_EQ(store->GetString("TasksStored", ""), want);
    store.reset();
    store = Open();
    EXPECT_EQ(store->GetString("TasksStored", ""), want);
  }
  {
    // A rolled back change leaves the parts as they were.
    PrefsAction action(store.get());
    store->SetString("TasksStored", want + ",7");
    store->SetString("TasksStored", "x" + want);
    store->FailAction("test");
  }
  store.reset();
  store = Open();
  EXPECT_EQ(store->GetString("TasksStored", ""), want);

  // One id more at the end of the list: a few pages in the log, not the list's 150.
  RawDb raw(path_);
  ASSERT_EQ(raw.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
  ASSERT_EQ(fs::file_size(path_ + "-wal"), 0u);
  store->SetString("TasksStored", want + ",100003");
  const auto frames = (fs::file_size(path_ + "-wal") - 32) / (4096 + 24);
  EXPECT_LE(frames, 3u);

  // A restore replaces a long text with another in one go.
  std::map<std::string, kinwell::engine::PrefValue> restored = {{"TasksStored", list}};
  ASSERT_TRUE(store->ReplaceAll(restored, {}).ok());
  store.reset();
  EXPECT_EQ(Open()->GetString("TasksStored", ""), list);
}
