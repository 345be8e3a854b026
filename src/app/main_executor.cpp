#include "app/main_executor.h"

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace kinwell::app {

bool RetryWhileLocked(engine::PrefStore& prefs, double wait, const std::function<bool()>& attempt) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
  for (;;) {
    if (attempt()) return true;
    const double left =
        std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !prefs.WaitWritable(left)) return false;
  }
}

std::optional<std::string> MainExecutor::RunOnMain(std::function<std::string()> fn,
                                                   uint64_t* versionAfter, bool ownAction) {
  auto result = std::make_shared<std::promise<std::string>>();
  auto frame = std::make_shared<uint64_t>(0);
  auto fut = result->get_future();
  {
    std::unique_lock lock(mu);
    // While a restart replaces the loop, a request waits for the new one.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return loop_ || stopping_; });
    if (!loop_ || stopping_) return std::nullopt;
    loop_->Post(
        [fn = std::move(fn), result, frame, this] {
          {
            // The frame this runs in; its snapshot is the one that shows the change.
            std::lock_guard frameLock(mu);
            *frame = frames_ + 1;
          }
          std::string r;
          try {
            r = fn();
          } catch (const std::exception& e) {
            r = e.what();
          }
          result->set_value(r);
        },
        ownAction);
  }
  if (fut.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  std::string r = fut.get();
  std::unique_lock lock(mu);
  const uint64_t target = *frame;
  cv.wait_for(lock, std::chrono::seconds(2), [&] { return frames_ >= target || stopping_; });
  if (versionAfter) *versionAfter = version_;
  return r;
}

std::optional<std::string> MainExecutor::RunBetweenFrames(std::function<void()> fn) {
  std::promise<std::string> done;
  auto fut = done.get_future();
  {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(10),
                [&] { return stopping_ || (!betweenFrames_ && loop_); });
    if (stopping_ || betweenFrames_ || !loop_) return std::nullopt;
    betweenFrames_ = std::move(fn);
    betweenDone_ = &done;
    loop_->Post([] {});  // wakes the sleeping loop
  }
  if (fut.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    {
      std::lock_guard lock(mu);
      if (betweenDone_ == &done) {  // never started: taken back
        betweenDone_ = nullptr;
        betweenFrames_ = nullptr;
        return std::nullopt;
      }
    }
    // Started (a long restore): it holds this promise and the caller's locals, so it is
    // waited for to its end rather than left to write into a finished request.
    fut.wait();
  }
  return fut.get();
}

void MainExecutor::TakeSnapshot(bool forFeed) {
  // Between two frames: the tracker holds what was last published.
  std::string text = tracker_.Snapshot();
  std::lock_guard l(mu);
  scene_ = std::move(text);
  sceneVersion_ = version_;
  ++scenesMade_;
  if (forFeed) {
    feedSceneAsked_ = false;
    feedSceneMade_ = true;
  }
  cv.notify_all();
}

std::string MainExecutor::WholeScene(uint64_t& version) {
  std::unique_lock lock(mu);
  auto fresh = [&] { return sceneVersion_ >= drawnChanged_; };
  if (!fresh()) {
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return loop_ || stopping_; });
    if (loop_ && !stopping_) {
      const uint64_t made = scenesMade_;
      loop_->Post([this] { TakeSnapshot(false); });
      // Waits for this text, not for one still current: while something moves, the next
      // frame may come before this thread wakes.
      cv.wait_for(lock, std::chrono::seconds(5), [&] { return scenesMade_ > made || stopping_; });
    }
  }
  // Versions that changed only sounds or failures show the same scene.
  if (fresh()) sceneVersion_ = version_;
  version = sceneVersion_;
  return scene_;
}

// Has the whole scene's text made on the main thread for the feed, which is woken once it is
// (the feed never waits for the main thread).
void MainExecutor::AskSceneForFeed() {
  if (feedSceneAsked_) return;
  if (!loop_ || stopping_) {
    feedWantsScene_ = true;  // asked again once the new loop publishes
    return;
  }
  feedSceneAsked_ = true;
  loop_->Post([this] {
    TakeSnapshot(true);
    wake_();
  });
}

std::optional<std::string> MainExecutor::FeedScene(uint64_t& version) {
  // A text made for the feed is sent with its version even when something has moved since
  // (the page catches up by diffs): while something moves, waiting for a current one would
  // never end. Only the text made for this ask, and only a few frames behind (its diffs are
  // held).
  const bool fresh = sceneVersion_ >= drawnChanged_;
  const bool made = std::exchange(feedSceneMade_, false) && version_ - sceneVersion_ < 60;
  if (!fresh && !made) {
    AskSceneForFeed();
    return std::nullopt;
  }
  // Versions that changed only sounds or failures show the same scene.
  if (fresh) sceneVersion_ = version_;
  version = sceneVersion_;
  return scene_;
}

void MainExecutor::PublishUndrawn() {
  ++version_;
  history_.Add(version_, std::nullopt, engine::SceneTracker::Changes{});
  cv.notify_all();
}

void MainExecutor::Publish(engine::Scene* scene, engine::FrameLoop& loop,
                           const std::function<bool()>& othersChanged) {
  // Only the nodes that changed are looked at again; the whole text is put together only
  // when a page asks for it (WholeScene).
  const auto& changes = tracker_.Update(scene);
  const bool drawn = !changes.Empty();
  bool wake = false;
  {
    std::lock_guard lock(mu);
    const bool others = othersChanged();
    if (drawn || others) {
      ++version_;
      if (drawn) drawnChanged_ = version_;
      history_.Add(version_, std::nullopt, changes);
      wake = true;
    }
    ++frames_;
    loop_ = &loop;
    wake = wake || std::exchange(feedWantsScene_, false);
    cv.notify_all();
  }
  if (wake) wake_();
}

bool MainExecutor::RunHandedOver() {
  std::function<void()> between;
  std::promise<std::string>* done = nullptr;
  {
    std::lock_guard lock(mu);
    between = std::exchange(betweenFrames_, nullptr);
    done = std::exchange(betweenDone_, nullptr);
  }
  if (!between) return false;
  std::string err;
  {
    std::lock_guard lock(mu);
    loop_ = nullptr;  // nothing is posted to a loop that is going away
    // What was posted to it for the feed may never run: asked again on the new loop.
    feedWantsScene_ = feedWantsScene_ || std::exchange(feedSceneAsked_, false);
  }
  try {
    between();
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (done) done->set_value(err);
  return true;
}

void MainExecutor::Stop() {
  std::lock_guard lock(mu);
  stopping_ = true;
  loop_ = nullptr;
  cv.notify_all();
}

}  // namespace kinwell::app
