// What a user action costs on disk, against the physical floor of one durable write.
// All three run in one process on the same directory so their figures compare.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;
using kinwell::engine::OpenSqlitePrefStore;
using kinwell::engine::PrefsAction;
using kinwell::engine::PrefStore;

namespace {

// Also the length of kKeys: a smaller value fails to compile, a larger one adds empty keys.
constexpr int kWrites = 7;

class BenchDir {
 public:
  BenchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinwell-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~BenchDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, as a destructor must not throw.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Created on the first call and shared by the benchmarks; the directory is removed when the
// program exits.
BenchDir& Dir() {
  static BenchDir dir;
  return dir;
}

const std::string kKeys[kWrites] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6"};

void BM_ActionOfSevenWrites(benchmark::State& state) {
  auto store = OpenSqlitePrefStore((Dir().path() / "action.sqlite3").string());
  int32_t n = 0;
  for (auto _ : state) {
    // Scoped to the loop body, so the action's end is timed with its writes.
    PrefsAction action(store.get());
    // A new number each pass, so the keys are never set to the value they already hold.
    ++n;
    for (const auto& k : kKeys) store->SetInt(k, n);
  }
}
// Waiting for the disk uses little CPU time, so wall time is what counts.
BENCHMARK(BM_ActionOfSevenWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same writes with no PrefsAction around them; the gap to the benchmark above is what grouping
// saves.
void BM_SevenSeparateCommits(benchmark::State& state) {
  auto store = OpenSqlitePrefStore((Dir().path() / "separate.sqlite3").string());
  int32_t n = 0;
  for (auto _ : state) {
    ++n;
    for (const auto& k : kKeys) store->SetInt(k, n);
  }
}
BENCHMARK(BM_SevenSeparateCommits)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareWriteAndFdatasync4K(benchmark::State& state) {
  const std::string path = (Dir().path() / "bare.bin").string();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  char block[4096] = {};
  // Allocate the block first so the loop measures an overwrite, not file growth.
  if (pwrite(fd, block, sizeof block, 0) != sizeof block || fsync(fd) != 0) {
    // No return is needed: after SkipWithError the loop runs no pass, and the file is still closed
    // below.
    state.SkipWithError("cannot write the file");
  }
  for (auto _ : state) {
    ++block[0];
    if (pwrite(fd, block, sizeof block, 0) != sizeof block || fdatasync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  close(fd);
}
BENCHMARK(BM_BareWriteAndFdatasync4K)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
