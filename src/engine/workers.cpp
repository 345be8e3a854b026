/*
 * Runs functions on detached threads and keeps a mutex-guarded count of the unfinished ones, which
 * waiters watch until it reaches zero.
 */
#include "engine/workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kinwell::engine {
namespace {
std::mutex g_mu;
std::condition_variable g_cv;
int g_inFlight = 0;
}  // namespace

void RunOnWorker(std::function<void()> fn) {
  {
    std::lock_guard lock(g_mu);
    // Counted before the thread starts, so a WaitForWorkers right after this call cannot miss it.
    ++g_inFlight;
  }
  std::thread([fn = std::move(fn)] {
    fn();
    std::lock_guard lock(g_mu);
    --g_inFlight;
    g_cv.notify_all();
  }).detach();
}

void WaitForWorkers() {
  std::unique_lock lock(g_mu);
  g_cv.wait(lock, [] { return g_inFlight == 0; });
}

int WorkersInFlight() {
  std::lock_guard lock(g_mu);
  return g_inFlight;
}

}  // namespace kinwell::engine
