#pragma once
// Worker threads for waits that must not block the main thread. Their results reach the
// app through FrameLoop::Post; a headless run waits for them between frames so that runs
// repeat exactly.
#include <functional>

namespace kinwell::engine {

void RunOnWorker(std::function<void()> fn);
// Blocks until every worker started so far has finished.
void WaitForWorkers();
int WorkersInFlight();

}  // namespace kinwell::engine
