// The task part of the daily refresh (load both lists, overdue checks), one hug's commit (its
// log row included) and opening the history at 100,000 logged hugs, on the real SQLite store
// in a temporary directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "bench_fill.h"
#include "history/HugHistory.h"
#include "model/MemoryManager_Core.h"

namespace fs = std::filesystem;
using kinwell::engine::DateTime;

namespace {

struct BenchStore {
  explicit BenchStore(const std::string& name)
      : dir(fs::temp_directory_path() / ("kinwell_bench_" + name + "_" + std::to_string(getpid()))),
        clock(DateTime(2025, 1, 1, 9, 0, 0)) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.SetStderr(false);
    prefs = kinwell::engine::OpenSqlitePrefStore((dir / "prefs.sqlite3").string());
    rt.clock = &clock;
    rt.prefs = prefs.get();
    rt.log = &log;
    rt.random = &random;
    kinwell::engine::Runtime::Install(&rt);
  }
  ~BenchStore() {
    kinwell::engine::Runtime::Install(nullptr);
    prefs.reset();
    fs::remove_all(dir);
  }

  // Closes and opens the store again, as a launch does: its cache is rebuilt from the file.
  void Reopen(kinwell::engine::LogAtClose atClose = kinwell::engine::LogAtClose::Remove) {
    prefs.reset();
    prefs = kinwell::engine::OpenSqlitePrefStore((dir / "prefs.sqlite3").string(), atClose);
    rt.prefs = prefs.get();
  }

  void Fill(int simple) {
    kinwell::engine::PrefsAction action(prefs.get());
    FillTasks(simple);
  }

  fs::path dir;
  kinwell::engine::VirtualClock clock;
  kinwell::engine::Logger log;
  kinwell::engine::Random random{1};
  std::unique_ptr<kinwell::engine::PrefStore> prefs;
  kinwell::engine::Runtime rt;
};

void BM_DailyRefreshTasks(benchmark::State& state) {
  BenchStore store("refresh");
  store.Fill(static_cast<int>(state.range(0)));
  // The refresh runs at start-up, on a cache loaded from the file.
  store.Reopen();
  for (auto _ : state) {
    kinwell::engine::PrefsAction action(store.prefs.get());
    MM::UpdateAllTasks();
    MM::CheckOverdueTasks();
    MM::CheckOverdueComplexTasks();
    benchmark::DoNotOptimize(MM::tasks.size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DailyRefreshTasks)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_HugSimpleTask(benchmark::State& state) {
  BenchStore store("hug_simple");
  store.Fill(100);
  MM::UpdateAllTasks();
  TaskToDo& task = *MM::tasks[0];
  for (auto _ : state) {
    kinwell::engine::PrefsAction action(store.prefs.get());
    task.currentProgress += 1;
    MM::UpdateExistingTask(task);
    history::RecordHug(task);
  }
}
BENCHMARK(BM_HugSimpleTask)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HugComplexTask(benchmark::State& state) {
  BenchStore store("hug_complex");
  store.Fill(100);
  MM::UpdateAllTasks();
  ComplexTask& task = *MM::complexTasks[0];
  for (auto _ : state) {
    kinwell::engine::PrefsAction action(store.prefs.get());
    task.components[0]->currentProgress += 1;
    MM::UpdateExistingComplexTask(task);
    history::RecordHug(*task.components[0], task.taskID);
  }
}
BENCHMARK(BM_HugComplexTask)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first hugs after a launch against the floor, side by side in one run: the store is closed
// and opened again as a launch does (with the log kept as the app keeps it, or, with the second
// argument 0, removed at close as before) and the launch's own write lands, then each of the
// first 21 hugs is followed by a bare 4 KiB write + fdatasync in the same directory. `ratio` is
// the hugs' time over the floor's; `first_ratio` the same for the first hug alone.
void BM_FirstHugsAfterLaunch(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kHugs = 21;
  const auto atClose =
      state.range(1) ? kinwell::engine::LogAtClose::Keep : kinwell::engine::LogAtClose::Remove;
  BenchStore store("first_hugs");
  {
    kinwell::engine::PrefsAction action(store.prefs.get());
    FillTasksDirect(static_cast<int>(state.range(0)));
  }
  const fs::path bare = store.dir / "bare.bin";
  const int fd = ::open(bare.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  std::string block(4096, 'k');
  if (::pwrite(fd, block.data(), block.size(), 0) < 0 || ::fsync(fd) != 0)
    state.SkipWithError("cannot write the floor's file");
  double hugs = 0, floor = 0, first = 0, firstFloor = 0, each[5] = {};
  int32_t launches = 0;
  for (auto _ : state) {
    store.Reopen(atClose);
    {
      // A launch writes before the first hug can come (the launch time, the daily refresh).
      kinwell::engine::PrefsAction launch(store.prefs.get());
      // The clock stands still here, so the launch time alone would write nothing new.
      store.prefs->SetInt("BenchLaunches", ++launches);
      MM::SetLastTimeLaunched();
      MM::UpdateAllTasks();
    }
    TaskToDo& task = *MM::tasks[0];
    double spent = 0;
    for (int i = 0; i < kHugs; ++i) {
      const auto t0 = Clock::now();
      {
        kinwell::engine::PrefsAction action(store.prefs.get());
        task.currentProgress = task.currentProgress % 4 + 1;
        MM::UpdateExistingTask(task);
        history::RecordHug(task);
      }
      const auto t1 = Clock::now();
      ++block[0];
      if (::pwrite(fd, block.data(), block.size(), 0) < 0) state.SkipWithError("write failed");
      ::fdatasync(fd);
      const auto t2 = Clock::now();
      const double hug = std::chrono::duration<double>(t1 - t0).count();
      const double bareSync = std::chrono::duration<double>(t2 - t1).count();
      spent += hug;
      floor += bareSync;
      if (i == 0) {
        first += hug;
        firstFloor += bareSync;
      }
      if (std::getenv("KINWELL_BENCH_EACH") && i < 5) each[i] += hug;
    }
    hugs += spent;
    state.SetIterationTime(spent / kHugs);
  }
  ::close(fd);
  state.counters["bare_us"] = floor / (state.iterations() * kHugs) * 1e6;
  state.counters["ratio"] = hugs / floor;
  state.counters["first_ratio"] = first / firstFloor;
  if (std::getenv("KINWELL_BENCH_EACH"))
    for (int i = 0; i < 5; ++i)
      state.counters["hug" + std::to_string(i) + "_us"] = each[i] / state.iterations() * 1e6;
}
BENCHMARK(BM_FirstHugsAfterLaunch)
    ->ArgsProduct({{10, 1000, 10000}, {0, 1}})
    ->ArgNames({"tasks", "keep"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Creating one task at N running tasks, as the creation screen does: a new id, the task saved
// (its fields and the id list) in one action; `with_reload` also reloads the lists afterwards,
// as the screen then does. `per_task_us` is the time of one create; compare the arguments'
// figures with one another (the same at 1,000 and 100,000 is O(1) in the tasks stored).
void BM_CreateTask(benchmark::State& state) {
  BenchStore store("create");
  {
    kinwell::engine::PrefsAction action(store.prefs.get());
    FillTasksDirect(static_cast<int>(state.range(0)));
  }
  store.Reopen();
  MM::UpdateAllTasks();
  const std::string deadline = DateTime(2025, 1, 20, 23, 59, 0).ToStored();
  std::vector<int32_t> made;
  for (auto _ : state) {
    kinwell::engine::PrefsAction action(store.prefs.get());
    const int32_t id = MM::GetUniqueTaskID(true);
    MM::SaveTask(TaskToDo(id, "Mom|Anna|3", "01/06/2025 09:00:00", deadline, "Hug", 0, 5, "7|8"));
    if (state.range(1)) MM::UpdateAllTasks();
    made.push_back(id);
  }
  // Back to N tasks, so that every iteration ran at about N.
  state.counters["tasks"] = static_cast<double>(MM::tasksAvailableIDs.size());
}
BENCHMARK(BM_CreateTask)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"tasks", "with_reload"})
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// What the history screen reads when it opens: everyone in the log, then the first person's
// figures. 100,000 hugs over five years, most of them for one person.
void BM_OpenHistory(benchmark::State& state) {
  BenchStore store("history");
  {
    kinwell::engine::PrefsAction action(store.prefs.get());
    const int64_t start = history::ToLogMs(DateTime(2020, 1, 1, 9, 0, 0));
    const int64_t spread = history::ToLogMs(DateTime(2025, 1, 1)) - start;
    for (int64_t i = 0; i < state.range(0); ++i) {
      kinwell::engine::HugLogRow row;
      row.atMs = start + spread * i / state.range(0);
      row.taskId = static_cast<int32_t>(i / 5);
      row.kind = "simple";
      row.relationship = i % 10 == 0 ? 1 + static_cast<int32_t>(i / 10 % 11) : 1;
      row.label = row.relationship == 1 ? "Mom" : "Someone";
      row.avatar = row.relationship;
      store.prefs->AppendHug(row);
    }
  }
  store.Reopen();
  for (auto _ : state) {
    const auto people = history::People();
    const auto h = history::HistoryOf(people.front().key, DateTime(2025, 1, 1, 9, 0, 0));
    benchmark::DoNotOptimize(h.total);
  }
}
BENCHMARK(BM_OpenHistory)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor a durable commit cannot beat: one 4 KiB write and fdatasync on the same disk.
void BM_BareFdatasync(benchmark::State& state) {
  const fs::path path =
      fs::temp_directory_path() / ("kinwell_bench_sync_" + std::to_string(getpid()));
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  std::string block(4096, 'k');
  for (auto _ : state) {
    if (::pwrite(fd, block.data(), block.size(), 0) < 0) state.SkipWithError("write failed");
    ::fdatasync(fd);
  }
  ::close(fd);
  fs::remove(path);
}
BENCHMARK(BM_BareFdatasync)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
