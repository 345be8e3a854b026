// A user action commits whole or rolls back whole, also when it throws or its commit fails:
// the store, the in-memory state and the screen afterwards show only what was stored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/headless_app.h"
#include "ui/TaskListViewItem.h"

using kinwell::app::Session;
using kinwell::engine::PrefValue;
using namespace kinwell::test;

namespace {

constexpr const char* kCreateFriendTask =
    "call UI_Manager.OnClick_OpenCreateTaskPanel\n"
    "advance 0.5\n"
    "tap UI_HugPersonItem#8.cardButton\n"
    "call UI_CreateTask.OnClick_CreateTask\n"
    "advance 0.5\n";

// Every stored value except those a launch rewrites: the miss-you series moves forward, and a
// task whose notifications a failed action cancelled (the scheduler is not rolled back) gets
// them again under new ids.
std::map<std::string, PrefValue> Stored(Session& s) {
  auto all = s.Prefs().Sorted();
  all.erase("MissYouNotifIndex");
  all.erase("1-taskNotifID");
  return all;
}

std::string CardProgress(Session& s) {
  auto* card = Controller<TaskListViewItem>(s, "TaskListViewItem#0");
  return card ? card->txtTaskProgress->GetText() : "no card";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// A throw in the middle of the completing hug: the task stays at 4/5 in the store and on the
// card, no reward lands, the page is told, and the next hug completes it.
TEST(ActionFailure, ThrowMidHugLeavesNothingAndTheNextHugWorks) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  RunLines(s, std::string("launch\n") + kCreateFriendTask +
                  "advance 0.5\n"
                  "tap TaskListViewItem#0.addProgressButton\n"
                  "tap TaskListViewItem#0.addProgressButton\n"
                  "tap TaskListViewItem#0.addProgressButton\n"
                  "tap TaskListViewItem#0.addProgressButton\n"
                  "advance 1\nquit\nlaunch\n");
  const auto before = Stored(s);
  ASSERT_EQ(s.Prefs().GetInt("1-taskCurrProgress", -1), 4);

  s.Sound().onPlay = [](const std::string& cue) {
    if (cue == "OnTaskCompleted") throw std::runtime_error("injected fault");
  };
  const ScriptRun failed = RunLines(s, "tap TaskListViewItem#0.addProgressButton\n");
  s.Sound().onPlay = nullptr;
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "error: 1: Something went wrong; nothing was saved.\n");
  EXPECT_EQ(Stored(s), before);
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(CardProgress(s), "4/5");
  // The reminder and the failure notice the failed completion cancelled wait again.
  const std::string ids = s.Prefs().GetString("1-taskNotifID", "");
  const std::string listed = RunLines(s, "notifications\n").out;
  for (const std::string& id : {ids.substr(0, ids.find('|')), ids.substr(ids.find('|') + 1)})
    EXPECT_TRUE(Contains(listed, id + " scheduled ")) << ids << "\n" << listed;
  bool logged = false;
  for (const auto& l : s.Logger().Drain())
    logged = logged || (Contains(l, "action 'tap ") && Contains(l, "injected fault"));
  EXPECT_TRUE(logged);

  const ScriptRun next = RunLines(s, "tap TaskListViewItem#0.addProgressButton\n");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(s.Prefs().GetString("TasksStored", "?"), "");
  EXPECT_GT(s.Prefs().GetInt("CurrentWeekStarsExperience", 0), 0);
}

// A throw after the task was stored but before the creation finished: no task in the store,
// no card, and creating it again works.
TEST(ActionFailure, ThrowMidCreationStoresNoTask) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  RunLines(s, "launch\n");
  const auto before = Stored(s);
  s.Sound().onPlay = [](const std::string& cue) {
    if (cue == "OnTaskCreated") throw std::runtime_error("injected fault");
  };
  const ScriptRun failed = RunLines(s, kCreateFriendTask);
  s.Sound().onPlay = nullptr;
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(Contains(failed.out, "error: 4: Something went wrong; nothing was saved."))
      << failed.out;
  auto after = Stored(s);
  EXPECT_FALSE(s.Prefs().HasKey("TasksStored"));
  EXPECT_FALSE(s.Prefs().HasKey("1-hugPersonRaw"));
  EXPECT_EQ(after, before);
  EXPECT_EQ(CardProgress(s), "no card");

  const ScriptRun again = RunLines(s, kCreateFriendTask);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(s.Prefs().GetString("TasksStored", ""), "1");
  EXPECT_EQ(CardProgress(s), "0/5");
}

// A throw inside one start-up step: that step's writes are gone, the other steps ran, the
// app is open and takes the next action.
TEST(ActionFailure, ThrowInAStartUpStepRollsBackThatStepOnly) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  s.Logger().onWrite = [](const std::string& line) {
    if (Contains(line, "Miss notifications indexes")) throw std::runtime_error("injected fault");
  };
  const ScriptRun launched = RunLines(s, "launch\n");
  s.Logger().onWrite = nullptr;
  EXPECT_EQ(launched.status, 1);
  EXPECT_TRUE(Contains(launched.out, "Something went wrong; nothing was saved.")) << launched.out;
  EXPECT_TRUE(s.IsOpen());
  EXPECT_FALSE(s.Prefs().HasKey("MissYouNotifIndex"));  // the failed step's own write
  EXPECT_TRUE(s.Prefs().HasKey("WeekEndDate"));         // an earlier step's
  bool named = false;
  for (const auto& l : s.Logger().Drain())
    named = named || (Contains(l, "start-up ") && Contains(l, "injected fault"));
  EXPECT_TRUE(named);

  const ScriptRun next = RunLines(s, kCreateFriendTask);
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(CardProgress(s), "0/5");
  // The next launch sets up what the failed step did not.
  RunLines(s, "quit\nlaunch\n");
  EXPECT_TRUE(s.Prefs().HasKey("MissYouNotifIndex"));
}

namespace {

// A disk that fills up on demand: SQLite's default file system with every write answering
// SQLITE_FULL while `full` is set. Installed as the default for the test's lifetime.
class FillingDisk {
 public:
  static inline std::atomic<bool> full{false};

  FillingDisk() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "kinwell-filling-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = real_;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FillingDisk() {
    full = false;
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* opened, int flags,
                  int* outFlags) {
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(opened);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    static sqlite3_io_methods methods;
    if (rc == SQLITE_OK && file->real->pMethods) {
      methods = *file->real->pMethods;
      methods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
      methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
      };
      methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (full) return SQLITE_FULL;
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
      };
      methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
        return Real(f)->pMethods->xTruncate(Real(f), n);
      };
      methods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
      methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
        return Real(f)->pMethods->xFileSize(Real(f), n);
      };
      methods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
      methods.xUnlock = [](sqlite3_file* f, int l) {
        return Real(f)->pMethods->xUnlock(Real(f), l);
      };
      methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
      };
      methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
        return Real(f)->pMethods->xFileControl(Real(f), op, a);
      };
      methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
      methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
      };
      methods.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
        return Real(f)->pMethods->xShmMap(Real(f), i, sz, ext, p);
      };
      methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
        return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
      };
      methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
      methods.xShmUnmap = [](sqlite3_file* f, int d) {
        return Real(f)->pMethods->xShmUnmap(Real(f), d);
      };
      methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return Real(f)->pMethods->xFetch(Real(f), o, n, p);
      };
      methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return Real(f)->pMethods->xUnfetch(Real(f), o, p);
      };
      file->base.pMethods = &methods;
    } else {
      file->base.pMethods = nullptr;
    }
    return rc;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_{};
};

}  // namespace

// The disk fills up before a task is created: the task is not shown, the script says why and
// fails, and a reopen of the store finds what the app showed.
TEST(ActionFailure, FullDiskIsShownAsNotSavedAndNothingShownIsLost) {
  HeadlessDir dir;
  FillingDisk disk;
  {
    Session s(HeadlessOptions(dir));
    RunLines(s, "launch\n");
    FillingDisk::full = true;
    const ScriptRun failed = RunLines(s, kCreateFriendTask);
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(Contains(failed.out, "error: 4: Could not save: the disk is full")) << failed.out;
    EXPECT_FALSE(s.Prefs().HasKey("TasksStored"));
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(CardProgress(s), "no card");
    // Room again: the same action now lands.
    FillingDisk::full = false;
    const ScriptRun again = RunLines(s, kCreateFriendTask);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(CardProgress(s), "0/5");
  }
  Session reopened(HeadlessOptions(dir));
  EXPECT_EQ(reopened.Prefs().GetString("TasksStored", ""), "1");
}

// Another program holds the store's write lock. An action does not start while it is held
// (nothing runs, the frame is not held up); a lock let go soon is waited for and the action
// lands; one held on is reported and nothing changes.
TEST(ActionFailure, LockedStoreIsWaitedForOffTheFrameThenReported) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  RunLines(s, "launch\n");
  StoreAside other = OpenStoreAside(dir);
  ASSERT_EQ(Exec(other, "BEGIN IMMEDIATE"), SQLITE_OK);

  bool ran = false;
  const auto t0 = std::chrono::steady_clock::now();
  const Session::Outcome tried = s.Act(
      "try", [&] { ran = true; }, true);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_FALSE(tried.ran);
  EXPECT_FALSE(ran);
  EXPECT_EQ(tried.message, "Could not save: the store is locked by another program");

  // Let go after a moment: the script's action waits for it, then lands.
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Exec(other, "ROLLBACK");
  });
  const ScriptRun waited = RunLines(s, kCreateFriendTask);
  release.join();
  EXPECT_EQ(waited.status, 0) << waited.out;
  EXPECT_EQ(s.Prefs().GetString("TasksStored", ""), "1");

  // Held on: reported after the wait, nothing changed.
  ASSERT_EQ(Exec(other, "BEGIN IMMEDIATE"), SQLITE_OK);
  const auto before = Stored(s);
  const ScriptRun refused = RunLines(s, "tap TaskListViewItem#0.addProgressButton\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "error: 1: Could not save: the store is locked by another program\n");
  EXPECT_EQ(Stored(s), before);
  EXPECT_EQ(CardProgress(s), "0/5");
  Exec(other, "ROLLBACK");
}
