// What an idle frame and a launch cost with the main list full: it should follow what moves, not
// what exists. Both sizes run in one process so the figures compare.
#include <benchmark/benchmark.h>

#include "bench_fill.h"
#include "engine/snapshot.h"
#include "ui/C_TaskItem.h"
#include "ui/TaskListViewItem.h"

namespace {

void BM_IdleFrame(benchmark::State& state) {
  // N simple tasks and N/10 complex ones: 11 cards at 10, 11,000 at 10,000.
  BenchSession app("frame" + std::to_string(state.range(0)), static_cast<int>(state.range(0)));
  app.session->Advance(5);  // let the launch's animations and routines settle
  for (auto _ : state) app.session->Frame(kinwell::app::Session::kFrame);
  state.counters["cards"] =
      static_cast<double>(app.session->Scene()->FindAll<TaskListViewItem>().size() +
                          app.session->Scene()->FindAll<C_TaskItem>().size());
}
BENCHMARK(BM_IdleFrame)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What `serve` does after a frame in which one card's count changed, on the app's own scene
// with every row of the list built (as after scrolling to its end): the drawn scene brought
// up to date node by node.
void BM_TrackedAppFrame(benchmark::State& state) {
  BenchSession app("tracked" + std::to_string(state.range(0)), static_cast<int>(state.range(0)));
  auto* scene = app.session->Scene();
  if (scene->buildDeferred) app.session->Act([build = scene->buildDeferred] { build(); });
  app.session->Advance(5);
  std::vector<kinwell::engine::GameObject*> counts;
  for (auto* card : scene->FindAll<TaskListViewItem>())
    if (auto* c = card->gameObject->Find("TxtTaskProgress")) counts.push_back(c);
  kinwell::engine::SceneTracker tracker;
  tracker.Update(scene);
  size_t frame = 0;
  for (auto _ : state) {
    counts[frame % counts.size()]->text->text = std::to_string(frame % 5) + "/5";
    benchmark::DoNotOptimize(tracker.Update(scene).Empty());
    ++frame;
  }
  state.counters["cards"] = static_cast<double>(counts.size());
  const std::string text = kinwell::engine::SceneSnapshot(*scene);
  size_t nodes = 0;
  for (size_t at = text.find("{\"id\":"); at != std::string::npos;
       at = text.find("{\"id\":", at + 1))
    ++nodes;
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_TrackedAppFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A whole launch with the main list (N simple tasks, N/10 complex ones), then its quit. The
// stored tasks name reminders the scheduler does not hold: the first launch schedules them all
// again, once, so it runs before the timing (what every later launch finds).
void BM_LaunchWithList(benchmark::State& state) {
  BenchSession app("launch", static_cast<int>(state.range(0)), /*launch=*/false);
  app.session->Launch();
  app.session->Quit();
  for (auto _ : state) {
    app.session->Launch();
    app.session->Quit();
  }
}
BENCHMARK(BM_LaunchWithList)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
