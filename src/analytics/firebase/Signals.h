#pragma once
// Start-up signals shared by the Firebase and Facebook wrappers, and their multicast events.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Tessaro::ModuleAdapters::Runtime {

// A manual-reset signal: once set, every wait returns until it is reset.
class ManualResetEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // Blocks the calling thread until set (workers only).
  void Wait();
  // As Wait, but also returns once the signal is reset after `epoch` (see Epoch).
  void WaitFrom(uint64_t epoch);
  uint64_t Epoch() const;
  // Runs `fn` on the thread that sets the signal, or at once when it is set already.
  void OnSet(std::function<void()> fn);
  // Drops waiters and unsets (the process ends).
  void Clear();

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool set_ = false;
  uint64_t epoch_ = 0;  // counts resets
  std::vector<std::function<void()>> waiters_;
};

// Waits for `signal` on a worker thread, then runs `then` on the main thread (through the
// frame loop of the calling thread's runtime). The worker starts once the signal is set:
// a headless run drains its workers before each frame, so a worker must never wait for a
// signal that only the main thread can set.
void WaitOnWorker(ManualResetEvent& signal, std::function<void()> then);

// A multicast event whose handler list is swapped with a compare-and-exchange loop, so
// subscribing from several threads is safe; raising reads a snapshot. A replaced list is
// kept (chained to its successor) until Clear, as a raise on another thread may still be
// reading it; subscriptions are a handful per run, so the chain stays short.
template <typename... A>
class Event {
 public:
  using Handler = std::function<void(const A&...)>;
  using Id = uint64_t;

  Event() = default;
  ~Event() { Free(head_.exchange(nullptr)); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Id Add(Handler h) {
    const Id id = next_.fetch_add(1) + 1;
    Update([&](List& l) { l.emplace_back(id, h); });
    return id;
  }
  void Remove(Id id) {
    Update([&](List& l) {
      for (auto it = l.begin(); it != l.end(); ++it)
        if (it->first == id) {
          l.erase(it);
          break;
        }
    });
  }
  // Only while nobody raises or subscribes (the process ends).
  void Clear() { Free(head_.exchange(nullptr)); }
  bool Empty() const {
    const Node* n = head_.load(std::memory_order_acquire);
    return !n || n->handlers.empty();
  }
  void Invoke(const A&... args) const {
    const Node* n = head_.load(std::memory_order_acquire);
    if (!n) return;
    for (const auto& [id, h] : n->handlers) h(args...);
  }

 private:
  using List = std::vector<std::pair<Id, Handler>>;
  struct Node {
    List handlers;
    const Node* prev;
  };
  template <typename F>
  void Update(F&& change) {
    const Node* old = head_.load(std::memory_order_acquire);
    for (;;) {
      auto* next = new Node{old ? old->handlers : List{}, old};
      change(next->handlers);
      if (head_.compare_exchange_weak(old, next, std::memory_order_acq_rel,
                                      std::memory_order_acquire))
        return;
      delete next;
    }
  }
  static void Free(const Node* n) {
    while (n) {
      const Node* prev = n->prev;
      delete n;
      n = prev;
    }
  }
  std::atomic<const Node*> head_{nullptr};
  std::atomic<Id> next_{0};
};

}  // namespace Tessaro::ModuleAdapters::Runtime
