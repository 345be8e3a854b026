#pragma once
// The frame loop: main-thread queue, per-frame hooks, coroutine routines and delayed actions.
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kinwell::engine {

class Behaviour;
class FrameLoop;

// A timed routine: a coroutine of a component that awaits WaitSeconds or NextFrame.
class Routine {
 public:
  struct promise_type {
    double wakeAt = 0;       // scaled game time at which to resume
    uint64_t wakeFrame = 0;  // or the frame at which to resume
    bool byTime = false;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Resumes on the first frame whose game time is at least `seconds` later (time scale applies).
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

using RoutineId = uint64_t;
using InvokeId = uint64_t;
using HookId = uint64_t;

class FrameLoop {
 public:
  FrameLoop();
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Thread-safe: runs `fn` on the main thread at the start of the next frame. `ownAction`:
  // fn opens its own action, so a drain's wrapper leaves it alone.
  void Post(std::function<void()> fn, bool ownAction = false);
  bool HasPosted() const;
  // Runs what was posted now, outside a frame (between script commands). `wrap`, when
  // given, runs each posted fn that has no action of its own.
  using PostedWrapper = std::function<void(const std::function<void()>&)>;
  void DrainPosted(const PostedWrapper& wrap = {});

  // One frame of `dt` real seconds; game time moves by dt × timeScale. The same as
  // BeginFrame, DrainPosted, FinishFrame, which the app calls apart so that every posted
  // task is an action of its own.
  void Tick(double dt);
  void BeginFrame(double dt);
  void FinishFrame();

  double Time() const { return time_; }
  double UnscaledTime() const { return unscaledTime_; }
  double DeltaTime() const { return deltaTime_; }
  uint64_t FrameCount() const { return frame_; }
  float timeScale = 1.0f;

  // Per-frame hooks, run in the order added: updates, then routines and delayed actions,
  // then late hooks (animations), then end-of-frame hooks (destruction).
  HookId AddUpdate(std::function<void()> fn) { return AddHook(updates_, std::move(fn)); }
  HookId AddLateUpdate(std::function<void()> fn) { return AddHook(lates_, std::move(fn)); }
  HookId AddEndOfFrame(std::function<void()> fn) { return AddHook(ends_, std::move(fn)); }
  void RemoveHook(HookId id);

  RoutineId StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines(Behaviour* owner);
  bool IsRunning(RoutineId id) const;

  InvokeId Invoke(Behaviour* owner, std::function<void()> fn, double seconds);
  void CancelInvoke(InvokeId id);
  void CancelAllInvokes(Behaviour* owner);
  bool IsPending(InvokeId id) const;
  // Whether `owner` has a routine or a delayed action still to run.
  bool HasWork(const Behaviour* owner) const;

  // Game seconds until the next routine or delayed action is due; 0 when something waits
  // on the next frame; nullopt when nothing is due at all.
  std::optional<double> NextDue() const;
  // True while something needs frames now: posted work, or an activity check that says so
  // (a component that updates every frame, a running animation).
  bool Busy() const;
  HookId AddActivityCheck(std::function<bool()> check) {
    const HookId id = nextId_++;
    activity_.push_back({id, std::move(check)});
    return id;
  }
  // Sleeps up to `seconds` or until work is posted.
  void WaitForWork(double seconds);

  // The loop whose routine is being resumed or started (for the awaiters).
  static FrameLoop* Current();

 private:
  struct RoutineEntry {
    RoutineId id;
    Behaviour* owner;
    Routine::Handle handle;
    bool stopped = false;
    bool running = false;
  };
  struct InvokeEntry {
    InvokeId id;
    Behaviour* owner;
    double dueAt;
    std::function<void()> fn;
    bool cancelled = false;
  };
  struct Hook {
    HookId id;
    std::function<void()> fn;
    bool removed = false;
  };

  HookId AddHook(std::vector<Hook>& list, std::function<void()> fn);
  void RunHooks(std::vector<Hook>& list);
  void Resume(RoutineEntry& e);
  void RunRoutines();
  void RunInvokes();
  void Sweep();

  std::vector<std::pair<HookId, std::function<bool()>>> activity_;
  std::condition_variable postCv_;
  mutable std::mutex postMu_;
  struct Posted {
    std::function<void()> fn;
    bool ownAction = false;
  };
  std::deque<Posted> posted_;
  std::vector<Hook> updates_, lates_, ends_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;
  uint64_t nextId_ = 1;
  uint64_t frame_ = 0;
  double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0;
};

// Base of everything that owns routines and delayed actions; they die with it.
class Behaviour {
 public:
  Behaviour() = default;
  virtual ~Behaviour();
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  InvokeId Invoke(std::function<void()> fn, double seconds);
  void CancelInvoke(InvokeId id);
  void CancelAllInvokes();
  bool IsPending(InvokeId id) const;
  // A routine or a delayed action of this one is still to run.
  bool HasPendingWork() const;

 protected:
  FrameLoop& Loop() const;
};

}  // namespace kinwell::engine
