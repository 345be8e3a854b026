#pragma once
// The one way from the server's threads onto the app's main thread: work posted to the frame
// loop (and answered once its frame is drawn), work run between two frames (a restart replaces
// the loop), the whole scene's text kept for the pages, and the wait for a store another
// program holds. The app runs only on the main thread; every other thread goes through here.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "app/scene_diff.h"
#include "engine/loop.h"
#include "engine/prefs/prefs.h"
#include "engine/snapshot.h"

namespace kinwell::app {

// Tries `attempt` until it is done (it returns false when the store was locked and nothing
// ran) or `wait` seconds have passed, waiting on this thread, never in a frame, for another
// program's write lock to go between tries. False when the store stayed locked.
bool RetryWhileLocked(engine::PrefStore& prefs, double wait, const std::function<bool()>& attempt);

class MainExecutor {
 public:
  // Guards what is below and what the routes share with the main thread; `cv` is told of
  // every change of either.
  std::mutex mu;
  std::condition_variable cv;

  // `wake` tells the page feed that something was published (any thread, not under `mu`).
  explicit MainExecutor(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Any thread. Runs `fn` on the main thread at the start of the next frame and waits for the
  // frame after it to be drawn; fn's result, or nullopt when the app did not answer in time.
  // `versionAfter`: the version published by then.
  std::optional<std::string> RunOnMain(std::function<std::string()> fn,
                                       uint64_t* versionAfter = nullptr, bool ownAction = false);
  // Any thread. Runs `fn` on the main thread between two frames (a restart) and waits for it;
  // one asked for while another runs waits its turn. What fn threw, else "", or nullopt when
  // the app did not answer.
  std::optional<std::string> RunBetweenFrames(std::function<void()> fn);
  // Any thread. The whole scene's text and the version it shows. Made on the main thread when
  // the one held is out of date; if the app does not answer in time, the last one made is
  // given with its version (the page then catches up through diffs).
  std::string WholeScene(uint64_t& version);

  // Under `mu`.
  uint64_t Version() const { return version_; }
  bool Stopping() const { return stopping_; }
  SceneHistory HistorySince(uint64_t version) const { return history_.Since(version); }
  // The whole scene for the page feed without waiting for the main thread: the held text
  // when it is current, or the one made for the feed's last ask when it is only a few frames
  // behind; else nullopt, and one is asked for (the feed is woken once it is made).
  std::optional<std::string> FeedScene(uint64_t& version);
  // A version that changes no node (the notifications' list): pages ask for what it brings.
  void PublishUndrawn();
  // Nothing is posted to a loop that is going away (a restart); requests wait for the next.
  void DropLoop() { loop_ = nullptr; }

  // Main thread, after each frame: what the frame drew is tracked, and a version is published
  // when it changed or `othersChanged` (run under `mu`) says something else did.
  void Publish(engine::Scene* scene, engine::FrameLoop& loop,
               const std::function<bool()>& othersChanged);
  // Main thread, between frames: runs what RunBetweenFrames handed over, with no loop to post
  // to meanwhile. False when nothing was.
  bool RunHandedOver();
  // Main thread: no more work is taken; waiting requests are let go.
  void Stop();

 private:
  void AskSceneForFeed();           // under mu
  void TakeSnapshot(bool forFeed);  // main thread, between frames

  std::function<void()> wake_;
  engine::FrameLoop* loop_ = nullptr;  // the open app's loop; replaced on restart
  bool stopping_ = false;
  uint64_t frames_ = 0;  // frames finished (their snapshot taken)
  uint64_t version_ = 1;
  uint64_t drawnChanged_ = 1;     // the last version whose drawn scene changed
  SceneHistory history_;          // recent versions, for pages that ask for what changed
  engine::SceneTracker tracker_;  // main thread only: what the drawn scene was at the last frame
  // The whole scene's text as it was at `sceneVersion_`; put together only when a page asks
  // for it (a load, or a version no longer held), since at a thousand cards it is a megabyte.
  std::string scene_ = "{\"roots\":[]}";
  uint64_t sceneVersion_ = 0;
  uint64_t scenesMade_ = 0;      // texts made so far
  bool feedSceneAsked_ = false;  // a whole scene for the feed is being made
  bool feedSceneMade_ = false;   // and it was made: used once, even if a frame moved since
  bool feedWantsScene_ = false;  // one was wanted while the app had no loop: asked again
  // Handed over by RunBetweenFrames; done on the main thread between frames.
  std::function<void()> betweenFrames_;
  std::promise<std::string>* betweenDone_ = nullptr;
};

}  // namespace kinwell::app
