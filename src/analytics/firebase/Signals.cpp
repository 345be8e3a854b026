/*
 * Implements a resettable signal that serves blocked threads through a condition variable and
 * callbacks through a waiter list, both guarded by one mutex. WaitOnWorker chains the two: a
 * callback on the signal starts a worker, which posts the continuation to the frame loop.
 */
#include "analytics/firebase/Signals.h"

#include "engine/loop.h"
#include "engine/runtime.h"
#include "engine/workers.h"

namespace Tessaro::ModuleAdapters::Runtime {

void ManualResetEvent::Set() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard lock(mu_);
    set_ = true;
    // Taken out under the lock but run after it, so a callback may use this signal without
    // deadlocking, and each runs once.
    run.swap(waiters_);
  }
  cv_.notify_all();
  for (auto& fn : run) fn();
}

void ManualResetEvent::Reset() {
  {
    std::lock_guard lock(mu_);
    set_ = false;
    // Lets WaitFrom notice a reset even though set_ is false again: a waiter holding epoch 3
    // returns once this makes it 4.
    ++epoch_;
  }
  cv_.notify_all();
}

uint64_t ManualResetEvent::Epoch() const {
  std::lock_guard lock(mu_);
  return epoch_;
}

void ManualResetEvent::WaitFrom(uint64_t epoch) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return set_ || epoch_ != epoch; });
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(mu_);
  return set_;
}

void ManualResetEvent::Wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return set_; });
}

void ManualResetEvent::OnSet(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    if (!set_) {
      waiters_.push_back(std::move(fn));
      return;
    }
  }
  fn();
}

void ManualResetEvent::Clear() {
  {
    std::lock_guard lock(mu_);
    set_ = false;
    ++epoch_;
    waiters_.clear();
  }
  cv_.notify_all();
}

void WaitOnWorker(ManualResetEvent& signal, std::function<void()> then) {
  signal.OnSet([&signal, then = std::move(then)]() mutable {
    kinwell::engine::FrameLoop* loop = kinwell::engine::Runtime::Current().loop;
    const uint64_t epoch = signal.Epoch();
    kinwell::engine::RunOnWorker([&signal, loop, epoch, then = std::move(then)]() mutable {
      // A reset in between must not strand the worker: it goes on as the signal was set.
      signal.WaitFrom(epoch);
      loop->Post(std::move(then));
    });
  });
}

}  // namespace Tessaro::ModuleAdapters::Runtime
