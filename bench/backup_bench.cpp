// A backup of a long-time user's data beside SQLite's own text dump of the same store, both as
// whole programs in one run: `kinwell export` against `sqlite3 prefs.sqlite3 .dump`, then the
// time `kinwell import` takes to read that backup back. `ratio` is export over dump. The store
// holds 10,000 simple tasks (and 1,000 complex ones) and the given number of logged hugs. Needs the
// sqlite3 shell.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "engine/prefs/prefs.h"
#include "engine/time.h"

namespace fs = std::filesystem;

namespace {

// The store as the app leaves it, written key by key in one action (creating 10,000 tasks
// through the task store one by one takes far longer than the figures here).
void FillStore(const std::string& path, int tasks, int64_t hugs) {
  auto store = kinwell::engine::OpenSqlitePrefStore(path);
  kinwell::engine::PrefsAction action(store.get());
  std::string ids;
  for (int i = 1; i <= tasks; ++i) {
    const std::string k = std::to_string(i) + "-";
    store->SetString(k + "hugPersonRaw", "Mom|Anna|3");
    store->SetString(k + "taskStartTime", "01/01/2025 09:00:00");
    store->SetString(k + "taskExpirationTime", "01/20/2025 23:59:00");
    store->SetString(k + "taskName", "Hug");
    store->SetInt(k + "taskCurrProgress", 1);
    store->SetInt(k + "taskTotalReqProgress", 5);
    store->SetString(k + "taskNotifID", "7|8");
    ids += (ids.empty() ? "" : ",") + std::to_string(i);
  }
  store->SetString("TasksStored", ids);
  const int64_t start = kinwell::engine::DateTime(2020, 1, 1, 9, 0, 0).Ticks() / 10'000;
  for (int64_t i = 0; i < hugs; ++i) {
    kinwell::engine::HugLogRow row;
    row.atMs = start + i * 150'000;
    row.taskId = static_cast<int32_t>(i % tasks + 1);
    row.kind = "simple";
    row.relationship = 1 + static_cast<int32_t>(i % 11);
    row.label = i % 3 ? "Anna" : "Grandma Lou";
    row.avatar = 3;
    store->AppendHug(row);
  }
}

double Seconds(const std::string& command) {
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Kinwell() {
  // bench/kinwell_bench sits one folder below the program.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kinwell").string();
}

void BM_ExportAgainstDump(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("kinwell-bench-backup-{}", getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  FillStore((dir / "data" / "prefs.sqlite3").string(), 10'000, state.range(0));
  const std::string exportCmd =
      fmt::format("'{}' export --data '{}' '{}' 2>/dev/null", Kinwell(), (dir / "data").string(),
                  (dir / "backup.json").string());
  const std::string dumpCmd =
      fmt::format("sqlite3 '{}' .dump > '{}'", (dir / "data" / "prefs.sqlite3").string(),
                  (dir / "dump.sql").string());
  const std::string importCmd =
      fmt::format("'{}' import --data '{}' '{}' 2>/dev/null", Kinwell(), (dir / "into").string(),
                  (dir / "backup.json").string());
  // KINWELL_BENCH_OTHER=PATH: another build's kinwell exports the same store in the same run
  // (a build before the parts of long texts cannot open a store of this one).
  const char* other = std::getenv("KINWELL_BENCH_OTHER");
  const std::string otherCmd =
      other ? fmt::format("'{}' export --data '{}' '{}' 2>/dev/null", other,
                          (dir / "data").string(), (dir / "other.json").string())
            : "";
  double exported = 0, dumped = 0, imported = 0, otherExported = 0;
  for (auto _ : state) {
    if (other) {
      // An older build refuses a store of a newer schema: then it has no figure.
      const double o = Seconds(otherCmd);
      otherExported = o < 0 || otherExported < 0 ? -1 : otherExported + o;
    }
    const double e = Seconds(exportCmd);
    const double d = Seconds(dumpCmd);
    fs::remove_all(dir / "into");
    const double i = Seconds(importCmd);
    if (e < 0 || d < 0 || i < 0) {
      state.SkipWithError("a command failed (is the sqlite3 shell installed?)");
      break;
    }
    exported += e;
    dumped += d;
    imported += i;
    state.SetIterationTime(e);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["dump_s"] = dumped / n;
  state.counters["import_s"] = imported / n;
  state.counters["ratio"] = exported / dumped;
  if (other && otherExported >= 0) state.counters["other_ratio"] = otherExported / dumped;
  std::error_code ec;
  state.counters["backup_MB"] = static_cast<double>(fs::file_size(dir / "backup.json", ec)) / 1e6;
  state.counters["dump_MB"] = static_cast<double>(fs::file_size(dir / "dump.sql", ec)) / 1e6;
  // KINWELL_BENCH_KEEP=1 keeps the data (to profile an export of it).
  if (!std::getenv("KINWELL_BENCH_KEEP")) fs::remove_all(dir);
}
BENCHMARK(BM_ExportAgainstDump)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
