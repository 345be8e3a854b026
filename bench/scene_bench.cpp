// The web UI's per-frame work: the scene's snapshot and the change check, for a list of 500
// task cards.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app/scene_diff.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/runtime.h"
#include "engine/snapshot.h"

using namespace kinwell::engine;

namespace {

// The code below finds "List", "Card" and "Count" by name, so renaming one here means changing it
// there too. A card is eight declared objects: the template's root and seven children.
const char* kLayout = R"({
  "objects": [{"name": "Canvas", "class": "canvas", "rect": "stretch", "children": [
    {"name": "List", "class": "list", "scroll": {}, "layoutGroup": {"spacing": 36, "insets": [48, 48, 48, 48]}}]}],
  "templates": {"Card": {"class": "card simple-task", "children": [
    {"name": "Avatar", "class": "avatar", "image": "avatar_3"},
    {"name": "Name", "class": "card-title", "text": {"text": "Hug your Mom", "fontSize": 52}},
    {"name": "Label", "class": "card-label", "text": {"text": "Mom, Anna", "fontSize": 40}},
    {"name": "Progress", "class": "progress", "image": {"sprite": "bar", "fill": 0.6}},
    {"name": "Count", "class": "count", "text": {"text": "3/5", "fontSize": 44}},
    {"name": "Time", "class": "time", "text": {"text": "2 days left", "fontSize": 40}},
    {"name": "Hug", "class": "button", "text": "Hug"}]}}
})";

// A scene with a runtime of its own and `count` cards under one list. Member order matters:
// destruction runs backwards, so the scene goes first, then the scope, and only then the runtime,
// loop and log they refer to.
struct World {
  Logger log;
  FrameLoop loop;
  Runtime rt;
  std::unique_ptr<RuntimeScope> scope;
  std::unique_ptr<Scene> scene;
  // Plain pointers to objects in the scene, usable only until it is cleared.
  std::vector<GameObject*> cards;

  explicit World(int count) {
    log.SetStderr(false);
    rt.log = &log;
    rt.loop = &loop;
    // Installed before the scene is made, so that building and instantiating run with this runtime
    // current.
    scope = std::make_unique<RuntimeScope>(&rt);
    scene = std::make_unique<Scene>(loop);
    rt.scene = scene.get();
    LayoutFiles files{"bench", nlohmann::json::object(), nlohmann::json::parse(kLayout)};
    BuildScene(files, *scene);
    GameObject* list = scene->FindObject("List");
    for (int i = 0; i < count; ++i)
      cards.push_back(scene->Instantiate(scene->FindTemplate("Card"), list));
  }
  ~World() {
    // Cleared while the runtime is still installed and still names the scene; the pointer is
    // dropped afterwards, before the scene itself is freed.
    scene->Clear();
    rt.scene = nullptr;
  }
};

void BM_SnapshotAndDiff500Cards(benchmark::State& state) {
  World w(500);
  // Taken before the timing, so the first pass already has a text to compare with.
  std::string last = SceneSnapshot(*w.scene);
  int frame = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    // One card changes each frame, as when a hug is counted.
    GameObject* count = w.cards[frame % w.cards.size()]->Find("Count");
    // When the index wraps, a card gets another text than last time: card 0 shows 0/5 at frame 0
    // and, as 500 % 6 is 2, 2/5 at frame 500.
    count->text->text = fmt::format("{}/5", frame % 6);
    std::string now = SceneSnapshot(*w.scene);
    const bool changed = now != last;
    benchmark::DoNotOptimize(changed);
    // Read before the move below, which leaves `now` with unspecified contents.
    bytes = now.size();
    last = std::move(now);
    ++frame;
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotAndDiff500Cards)->Unit(benchmark::kMillisecond);

// A frame as the server took it before: the whole text, and the diff from comparing texts.
void BM_SnapshotTextDiff(benchmark::State& state) {
  // The card count comes from the benchmark's argument, 500 or 1100. Both texts are flattened in
  // each pass, the previous one included, so that cost is part of the figure.
  World w(static_cast<int>(state.range(0)));
  std::string last = SceneSnapshot(*w.scene);
  int frame = 0;
  for (auto _ : state) {
    GameObject* count = w.cards[frame % w.cards.size()]->Find("Count");
    count->text->text = fmt::format("{}/5", frame % 6);
    std::string now = SceneSnapshot(*w.scene);
    benchmark::DoNotOptimize(
        kinwell::app::SceneDiff(kinwell::app::Flatten(last), kinwell::app::Flatten(now)));
    last = std::move(now);
    ++frame;
  }
}
BENCHMARK(BM_SnapshotTextDiff)->Arg(500)->Arg(1100)->Unit(benchmark::kMillisecond);

// The same frame as the server takes it now: only nodes that changed get a new text.
void BM_TrackedFrame(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)));
  SceneTracker tracker;
  // The first update meets the whole scene; done here, it stays out of the timing.
  tracker.Update(w.scene.get());
  int frame = 0;
  for (auto _ : state) {
    GameObject* count = w.cards[frame % w.cards.size()]->Find("Count");
    count->text->text = fmt::format("{}/5", frame % 6);
    benchmark::DoNotOptimize(tracker.Update(w.scene.get()).Empty());
    // What the server keeps for pages that load the whole scene.
    if (state.range(1)) benchmark::DoNotOptimize(tracker.Snapshot().size());
    ++frame;
  }
}
// Four runs: both card counts, each without (0) and with (1) the snapshot read.
BENCHMARK(BM_TrackedFrame)->ArgsProduct({{500, 1100}, {0, 1}})->Unit(benchmark::kMillisecond);

// Each pass builds a World and tears it down, so the figure covers parsing the layout,
// instantiating the cards and clearing the scene.
void BM_Instantiate500Cards(benchmark::State& state) {
  for (auto _ : state) {
    World w(500);
    benchmark::DoNotOptimize(w.cards.back());
  }
}
BENCHMARK(BM_Instantiate500Cards)->Unit(benchmark::kMillisecond);

}  // namespace
