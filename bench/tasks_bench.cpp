// The task part of the daily refresh (load both lists, overdue checks), one hug's commit (its
// log row included) and opening the history at 100,000 logged hugs, on the real SQLite store
// in a temporary directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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
  void Reopen() {
    prefs.reset();
    prefs = kinwell::engine::OpenSqlitePrefStore((dir / "prefs.sqlite3").string());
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
