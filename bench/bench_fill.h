#pragma once
// Stored tasks for benchmarks: `simple` running simple tasks and a tenth as many complex tasks
// of five sub-tasks, none expired (one card each on the main list). Runs inside the caller's
// PrefsAction with a runtime installed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "model/MemoryManager_Core.h"

inline void FillTasks(int simple) {
  MM::UpdateAllTasks();  // the lists are static: drop what an earlier run left in them
  const std::string deadline = kinwell::engine::DateTime(2025, 1, 20, 23, 59, 0).ToStored();
  for (int i = 1; i <= simple; ++i)
    MM::SaveTask(TaskToDo(i, "Mom|Anna|3", "01/01/2025 09:00:00", deadline, "Hug", 1, 5, "7|8"));
  for (int c = 0; c < simple / 10; ++c) {
    std::vector<std::shared_ptr<TaskToDo>> subs;
    for (int s = 0; s < 5; ++s)
      subs.push_back(std::make_shared<TaskToDo>(200000 + c * 5 + s, "Dad|Bob|2",
                                                "01/01/2025 09:00:00", "03/01/2025 00:00:00", "Hug",
                                                0, 3, "-1|-1"));
    char id[16];
    std::snprintf(id, sizeof id, "CTask_%05d", c);
    MM::SaveComplexTask(ComplexTask(id, "01/01/2025 09:00:00", deadline, subs, "Family"));
  }
}

// `simple` running simple tasks written key by key, with the id list written once (creating
// them one by one through the task store costs the square of their number). Runs inside the
// caller's PrefsAction with a runtime installed.
inline void FillTasksDirect(int simple) {
  auto& p = kinwell::engine::Prefs();
  const std::string deadline = kinwell::engine::DateTime(2025, 1, 20, 23, 59, 0).ToStored();
  std::string ids;
  for (int i = 1; i <= simple; ++i) {
    const std::string k = std::to_string(i) + "-";
    p.SetString(k + MM::strHugPersonRaw, "Mom|Anna|3");
    p.SetString(k + MM::strTaskStartTime, "01/01/2025 09:00:00");
    p.SetString(k + MM::strTaskExpirationTime, deadline);
    p.SetString(k + MM::strTaskName, "Hug");
    p.SetInt(k + MM::strTaskCurrProgress, 1);
    p.SetInt(k + MM::strTaskTotalReqProgress, 5);
    p.SetString(k + MM::strTaskNotifID, "7|8");
    ids += (ids.empty() ? "" : ",") + std::to_string(i);
  }
  MM::SetTasks(ids);
}

// A launched app on a fresh data directory, with `simple` tasks (and a tenth as many complex
// ones) stored before the launch when `simple` > 0.
struct BenchSession {
  std::filesystem::path dir;
  std::unique_ptr<kinwell::app::Session> session;
  explicit BenchSession(const std::string& name, int simple = 0, bool launch = true)
      : dir(std::filesystem::temp_directory_path() /
            ("kinwell-bench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    kinwell::app::SessionOptions o;
    o.dataDir = (dir / "data").string();
    o.virtualClock = true;
    o.clockStart = kinwell::engine::DateTime(2025, 1, 6, 9, 0, 0);
    o.logToStderr = false;
    o.waitForWorkers = true;
    o.seed = 1;
    session = std::make_unique<kinwell::app::Session>(o);
    if (simple > 0) session->Act([&] { FillTasks(simple); });
    if (launch) session->Launch();
  }
  ~BenchSession() {
    session.reset();
    // KINWELL_BENCH_KEEP=1 keeps the data (to run `kinwell serve --data` on a full list).
    if (!std::getenv("KINWELL_BENCH_KEEP")) std::filesystem::remove_all(dir);
  }
};
