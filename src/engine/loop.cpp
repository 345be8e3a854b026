/*
 * Drives everything timed on the main thread, one frame at a time. A frame advances the clocks,
 * drains posted tasks, then runs update hooks, routines, due delayed actions, late hooks and end
 * hooks, and lastly sweeps out what was stopped, cancelled or removed. Removal is mostly by flag,
 * so callbacks can stop or add work while the lists are being walked. Awaiters store their wake
 * conditions in the coroutine promise, which the loop checks each frame. Only the posted queue has
 * a lock.
 */
#include "engine/loop.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "engine/runtime.h"

namespace kinwell::engine {
namespace {
// Waits compare game time with a little slack so that sums of 1/60 s land on whole waits.
constexpr double kEpsilon = 1e-9;
thread_local FrameLoop* t_current = nullptr;

// Restores the previous loop rather than null, because a routine started from inside a running one
// nests these scopes.
struct CurrentScope {
  FrameLoop* prev;
  explicit CurrentScope(FrameLoop* l) : prev(t_current) { t_current = l; }
  ~CurrentScope() { t_current = prev; }
};
}  // namespace

void Routine::promise_type::unhandled_exception() {
  // Failures are not thrown out of a frame: the routine ends, the log says why, and the
  // action it ran in is rolled back.
  std::string why = "routine failed";
  // Rethrowing the exception in flight is how its message is reached; one not derived from
  // std::exception leaves the plain "routine failed". Afterwards the coroutine stops at its final
  // suspend point, where Resume sees it as done.
  try {
    throw;
  } catch (const std::exception& e) {
    why += std::string(": ") + e.what();
  } catch (...) {
  }
  if (auto* rt = Runtime::TryCurrent()) {
    if (rt->log) rt->log->Error(why);
    if (rt->prefs) rt->prefs->FailAction(why);
  }
}

// At time 2.0 in frame 120, a wait of 0.5 sets wakeAt 2.5 and wakeFrame 121. RunRoutines needs
// both to be reached, so a wait of 0 still yields one frame.
void WaitSeconds::await_suspend(Routine::Handle h) const {
  FrameLoop* loop = FrameLoop::Current();
  auto& p = h.promise();
  p.byTime = true;
  p.wakeAt = (loop ? loop->Time() : 0) + seconds;
  p.wakeFrame = (loop ? loop->FrameCount() : 0) + 1;  // never earlier than the next frame
}

void NextFrame::await_suspend(Routine::Handle h) const {
  FrameLoop* loop = FrameLoop::Current();
  auto& p = h.promise();
  p.byTime = false;
  p.wakeFrame = (loop ? loop->FrameCount() : 0) + 1;
}

FrameLoop::FrameLoop() = default;

FrameLoop::~FrameLoop() {
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
}

FrameLoop* FrameLoop::Current() {
  if (t_current) return t_current;
  auto* rt = Runtime::TryCurrent();
  return rt ? rt->loop : nullptr;
}

void FrameLoop::Post(std::function<void()> fn, bool ownAction) {
  {
    std::lock_guard lock(postMu_);
    posted_.push_back(Posted{std::move(fn), ownAction});
  }
  postCv_.notify_all();
}

bool FrameLoop::HasPosted() const {
  std::lock_guard lock(postMu_);
  return !posted_.empty();
}

// Takes one task at a time and runs it with the lock released, so a task can call Post itself;
// what it posts runs in this same drain.
void FrameLoop::DrainPosted(const PostedWrapper& wrap) {
  for (;;) {
    Posted p;
    {
      std::lock_guard lock(postMu_);
      if (posted_.empty()) return;
      p = std::move(posted_.front());
      posted_.pop_front();
    }
    if (wrap && !p.ownAction) {
      wrap(p.fn);
    } else {
      p.fn();
    }
  }
}

HookId FrameLoop::AddHook(std::vector<Hook>& list, std::function<void()> fn) {
  const HookId id = nextId_++;
  list.push_back(Hook{id, std::move(fn)});
  return id;
}

// Hooks are only flagged, since RunHooks may be walking their list right now; Sweep erases them at
// the end of the frame. Ids come from one shared counter, so an id matches in one list at most.
void FrameLoop::RemoveHook(HookId id) {
  std::erase_if(activity_, [id](const auto& c) { return c.first == id; });
  for (auto* list : {&updates_, &lates_, &ends_})
    for (auto& h : *list)
      if (h.id == id) h.removed = true;
}

void FrameLoop::RunHooks(std::vector<Hook>& list) {
  // Hooks added while running wait for the next frame.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    if (list[i].removed) continue;
    auto fn = list[i].fn;  // the list may grow while it runs
    fn();
  }
}

void FrameLoop::Tick(double dt) {
  CurrentScope scope(this);
  BeginFrame(dt);
  DrainPosted();
  FinishFrame();
}

// With dt 0.02 and timeScale 0.5, game time moves 0.01 and unscaled time 0.02. At timeScale 0 the
// frame count still rises, so NextFrame waits go on while timed ones stand still.
void FrameLoop::BeginFrame(double dt) {
  ++frame_;
  deltaTime_ = dt * timeScale;
  time_ += deltaTime_;
  unscaledTime_ += dt;
}

void FrameLoop::FinishFrame() {
  CurrentScope scope(this);
  RunHooks(updates_);
  RunRoutines();
  RunInvokes();
  RunHooks(lates_);
  RunHooks(ends_);
  Sweep();
}

// The running flag keeps StopAllRoutines from destroying a coroutine frame that is still
// executing, as when a routine destroys its own owner.
void FrameLoop::Resume(RoutineEntry& e) {
  e.running = true;
  e.handle.resume();
  e.running = false;
  if (e.handle.done()) e.stopped = true;
}

// Takes the coroutine frame over from the Routine, so the entry must destroy it from now on. An
// empty Routine gives 0, which is never a real id because counting starts at 1.
RoutineId FrameLoop::StartRoutine(Behaviour* owner, Routine routine) {
  CurrentScope scope(this);
  auto h = routine.Release();
  if (!h) return 0;
  const RoutineId id = nextId_++;
  routines_.push_back(std::make_unique<RoutineEntry>(RoutineEntry{id, owner, h}));
  // Like a started routine in the engine, it runs at once up to its first wait.
  RoutineEntry* e = routines_.back().get();
  Resume(*e);
  return id;
}

// Entries are reached by index up to the starting size, since a resumed routine may start others
// and grow the vector. The entries themselves live on the heap, so `e` stays valid through that.
void FrameLoop::RunRoutines() {
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->stopped || !e->handle) continue;
    auto& p = e->handle.promise();
    if (frame_ < p.wakeFrame) continue;
    if (p.byTime && time_ + kEpsilon < p.wakeAt) continue;
    Resume(*e);
  }
}

void FrameLoop::RunInvokes() {
  // Due actions run in the order they fall due; ties keep the order they were made.
  std::vector<InvokeEntry*> due;
  for (auto& inv : invokes_)
    if (!inv->cancelled && time_ + kEpsilon >= inv->dueAt) due.push_back(inv.get());
  std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->dueAt < b->dueAt; });
  for (auto* inv : due) {
    if (inv->cancelled) continue;
    // Marked before the call, so IsPending is already false inside fn. Moving fn to a local keeps
    // the closure alive if it cancels its owner's invokes, which clears the stored one. An action
    // queued by fn is not in `due` and waits for a later frame, even with a delay of 0.
    inv->cancelled = true;
    auto fn = std::move(inv->fn);
    fn();
  }
}

void FrameLoop::Sweep() {
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
    if (!e->stopped || e->running) return false;
    if (e->handle) e->handle.destroy();
    return true;
  });
  std::erase_if(invokes_, [](const std::unique_ptr<InvokeEntry>& e) { return e->cancelled; });
  for (auto* list : {&updates_, &lates_, &ends_})
    std::erase_if(*list, [](const Hook& h) { return h.removed; });
}

// Only flags the routine, so one can stop itself; its coroutine frame is freed in Sweep.
void FrameLoop::StopRoutine(RoutineId id) {
  for (auto& e : routines_)
    if (e->id == id) e->stopped = true;
}

void FrameLoop::StopAllRoutines(Behaviour* owner) {
  for (auto& e : routines_)
    if (e->owner == owner) {
      e->stopped = true;
      // A dead owner's coroutine frame must not outlive it: free it now unless it runs.
      if (!e->running && e->handle) {
        e->handle.destroy();
        // Cleared so that neither Sweep nor the loop's destructor destroys the same coroutine
        // frame again.
        e->handle = {};
      }
    }
}

bool FrameLoop::IsRunning(RoutineId id) const {
  for (auto& e : routines_)
    if (e->id == id) return !e->stopped;
  return false;
}

InvokeId FrameLoop::Invoke(Behaviour* owner, std::function<void()> fn, double seconds) {
  const InvokeId id = nextId_++;
  invokes_.push_back(std::make_unique<InvokeEntry>(
      InvokeEntry{id, owner, time_ + std::max(0.0, seconds), std::move(fn)}));
  return id;
}

void FrameLoop::CancelInvoke(InvokeId id) {
  for (auto& e : invokes_)
    if (e->id == id) e->cancelled = true;
}

void FrameLoop::CancelAllInvokes(Behaviour* owner) {
  for (auto& e : invokes_)
    if (e->owner == owner) {
      e->cancelled = true;
      e->fn = nullptr;  // drop what it captured along with its owner
    }
}

bool FrameLoop::IsPending(InvokeId id) const {
  for (auto& e : invokes_)
    if (e->id == id) return !e->cancelled;
  return false;
}

bool FrameLoop::HasWork(const Behaviour* owner) const {
  for (auto& e : routines_)
    if (e->owner == owner && !e->stopped) return true;
  for (auto& e : invokes_)
    if (e->owner == owner && !e->cancelled) return true;
  return false;
}

// At time 10, a routine waking at 12 and an action due at 10.5 give 0.5. Overdue entries count as
// 0 rather than negative.
std::optional<double> FrameLoop::NextDue() const {
  std::optional<double> best;
  auto take = [&](double v) { best = best ? std::min(*best, v) : v; };
  for (auto& e : routines_) {
    if (e->stopped || !e->handle) continue;
    const auto& p = e->handle.promise();
    take(p.byTime ? std::max(0.0, p.wakeAt - time_) : 0.0);
  }
  for (auto& e : invokes_)
    if (!e->cancelled) take(std::max(0.0, e->dueAt - time_));
  return best;
}

bool FrameLoop::Busy() const {
  if (HasPosted()) return true;
  return std::any_of(activity_.begin(), activity_.end(), [](const auto& c) { return c.second(); });
}

void FrameLoop::WaitForWork(double seconds) {
  std::unique_lock lock(postMu_);
  // The predicate makes work posted before the wait return at once, and sends spurious wake-ups
  // back to sleep.
  postCv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !posted_.empty(); });
}

// Looks the loop up without requiring one, unlike Loop(), which needs a current Runtime with its
// loop set.
Behaviour::~Behaviour() {
  auto* rt = Runtime::TryCurrent();
  if (rt && rt->loop) {
    rt->loop->StopAllRoutines(this);
    rt->loop->CancelAllInvokes(this);
  }
}

FrameLoop& Behaviour::Loop() const { return *Runtime::Current().loop; }
RoutineId Behaviour::StartRoutine(Routine r) { return Loop().StartRoutine(this, std::move(r)); }
void Behaviour::StopRoutine(RoutineId id) { Loop().StopRoutine(id); }
void Behaviour::StopAllRoutines() { Loop().StopAllRoutines(this); }
InvokeId Behaviour::Invoke(std::function<void()> fn, double seconds) {
  return Loop().Invoke(this, std::move(fn), seconds);
}
void Behaviour::CancelInvoke(InvokeId id) { Loop().CancelInvoke(id); }
bool Behaviour::IsPending(InvokeId id) const { return Loop().IsPending(id); }
void Behaviour::CancelAllInvokes() { Loop().CancelAllInvokes(this); }
bool Behaviour::HasPendingWork() const { return Loop().HasWork(this); }

}  // namespace kinwell::engine
