// The simple task screens on a launched app: opening the creation screen (its eleven
// cards reordered from the stored order, labels and avatars read) and filling a task card.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include "bench_fill.h"
#include "core/AppManager.h"
#include "model/MemoryManager_Core.h"
#include "ui/TaskListViewItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CreateTask.h"

namespace {

namespace fs = std::filesystem;

struct App : BenchSession {
  App() : BenchSession("screens") {
    session->Act([] { MemoryManager_Core::SetLastUsedPeople("9,4,1"); });
  }
};

void BM_OpenCreationScreen(benchmark::State& state) {
  App app;
  auto* screen = app.session->Scene()->FindAll<UI_CreateTask>().front();
  for (auto _ : state) app.session->Act([&] { screen->SetDefaultData(); });
}
BENCHMARK(BM_OpenCreationScreen)->Unit(benchmark::kMicrosecond);

void BM_FillTaskCard(benchmark::State& state) {
  App app;
  TaskListViewItem* card = nullptr;
  const TaskToDo task(1, "Friend|Anna|9", "01/06/2025 09:00:00", "01/08/2025 23:59:00", "Tea", 2, 5,
                      "-1|-1");
  app.session->Act([&] {
    card = app.session->Scene()->Instantiate<TaskListViewItem>(
        AppManager::instance->templateHolder->SimpleTaskP, nullptr);
  });
  for (auto _ : state) app.session->Act([&] { card->UpdateTaskUI(task); });
}
BENCHMARK(BM_FillTaskCard)->Unit(benchmark::kMicrosecond);

}  // namespace
