/*
 * Ticks a frame loop by hand in steps of 1/60 s and checks on which frame routines, delayed
 * actions, posted work and object destruction take effect. The fixture makes its loop and log
 * current through a runtime scope, so owners start routines without being handed a loop. Time
 * passes only through the ticks, so waits are counted in frames and no test sleeps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/loop.h"
#include "engine/object.h"
#include "engine/runtime.h"

using namespace kinwell::engine;

namespace {

struct LoopFixture : ::testing::Test {
  Logger log;
  FrameLoop loop;
  Runtime rt;
  // Declared last so that it is destroyed first, while the runtime, loop and log it relies on
  // still exist.
  std::unique_ptr<RuntimeScope> scope;
  void SetUp() override {
    log.SetStderr(false);
    rt.log = &log;
    rt.loop = &loop;
    scope = std::make_unique<RuntimeScope>(&rt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Tick(1.0 / 60.0);
  }
};

struct Owner : Behaviour {
  std::vector<std::string> events;
  Routine Wait(double s) {
    events.push_back("start");
    co_await WaitSeconds{s};
    events.push_back("woke");
  }
  // The first step runs when the routine is started, so all three need only two frames.
  Routine Steps() {
    for (int i = 0; i < 3; ++i) {
      events.push_back("step" + std::to_string(i));
      co_await NextFrame{};
    }
  }
};

}  // namespace

TEST_F(LoopFixture, WaitOfExactlyNSecondsWakesOnThatFrame) {
  Owner o;
  o.StartRoutine(o.Wait(0.2));
  EXPECT_EQ(o.events, std::vector<std::string>{"start"});  // runs at once to its first wait
  // Eleven frames are about 0.183 s, still short of the wait.
  Frames(11);
  EXPECT_EQ(o.events.size(), 1u);
  Frames(1);  // 12 frames of 1/60 s are 0.2 s
  EXPECT_EQ(o.events.back(), "woke");
}

TEST_F(LoopFixture, NextFrameStepsOncePerFrame) {
  Owner o;
  o.StartRoutine(o.Steps());
  EXPECT_EQ(o.events.size(), 1u);
  Frames(1);
  EXPECT_EQ(o.events.size(), 2u);
  Frames(5);
  EXPECT_EQ(o.events, (std::vector<std::string>{"step0", "step1", "step2"}));
}

TEST_F(LoopFixture, StoppedRoutineNeverResumes) {
  Owner o;
  const RoutineId id = o.StartRoutine(o.Wait(0.5));
  Frames(10);
  o.StopRoutine(id);
  EXPECT_FALSE(loop.IsRunning(id));
  // 70 frames in all are about 1.17 s, well past the 0.5 s at which the wait would have ended.
  Frames(60);
  EXPECT_EQ(o.events, std::vector<std::string>{"start"});
}

TEST_F(LoopFixture, RoutinesAndInvokesDieWithTheirOwner) {
  std::vector<std::string> seen;
  {
    Owner o;
    o.StartRoutine(o.Wait(0.1));
    o.Invoke([&] { seen.push_back("invoked"); }, 0.1);
  }
  Frames(30);
  EXPECT_TRUE(seen.empty());
  // The routine's own events died with its owner, so an empty schedule is what shows that its wait
  // was dropped too.
  EXPECT_FALSE(loop.NextDue().has_value());
}

TEST_F(LoopFixture, DelayedActionsRunInDueOrderAndCanBeCancelled) {
  Owner o;
  std::vector<int> order;
  // Queued out of order on purpose: 12 frames reach 0.2 s and 24 reach 0.4 s. The cancelled action
  // at 0.3 s would have put a 9 between them.
  o.Invoke([&] { order.push_back(2); }, 0.4);
  const InvokeId cancelled = o.Invoke([&] { order.push_back(9); }, 0.3);
  o.Invoke([&] { order.push_back(1); }, 0.2);
  o.CancelInvoke(cancelled);
  Frames(12);
  EXPECT_EQ(order, std::vector<int>{1});
  Frames(12);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(LoopFixture, TimeScaleZeroStopsTimedWaitsButNotFrames) {
  Owner o;
  o.StartRoutine(o.Wait(0.1));
  o.StartRoutine(o.Steps());
  loop.timeScale = 0;
  Frames(60);
  EXPECT_EQ(std::count(o.events.begin(), o.events.end(), "woke"), 0);
  EXPECT_EQ(o.events.back(), "step2");
  loop.timeScale = 1;
  // The 60 frames at scale zero used up none of the wait, so it still needs its full 0.1 s, which
  // is six frames.
  Frames(6);
  EXPECT_EQ(o.events.back(), "woke");
}

TEST_F(LoopFixture, PostedWorkRunsOnTheNextFrame) {
  int ran = 0;
  // Joining before the checks means the post is complete, and the counter is only touched later,
  // by the thread that ticks.
  std::thread([&] { loop.Post([&] { ++ran; }); }).join();
  EXPECT_TRUE(loop.Busy());
  EXPECT_EQ(ran, 0);
  Frames(1);
  EXPECT_EQ(ran, 1);
}

namespace {
struct LoopProbe : Component {
  KINWELL_COMPONENT(LoopProbe)
 public:
  // Has to be set before the scene wakes its objects, since each hook writes through it unchecked.
  std::vector<std::string>* events = nullptr;
  void Awake() override { events->push_back(gameObject->name + ".awake"); }
  void Start() override { events->push_back(gameObject->name + ".start"); }
  void OnDestroy() override { events->push_back(gameObject->name + ".destroy"); }
};
}  // namespace

TEST_F(LoopFixture, DestructionHappensAtTheEndOfTheFrame) {
  std::vector<std::string> events;
  Scene scene(loop);
  auto make = [&](const std::string& name) {
    auto obj = std::make_unique<GameObject>(name);
    auto p = std::make_unique<LoopProbe>();
    p->events = &events;
    obj->AddComponent(std::move(p));
    return obj;
  };
  GameObject* a = scene.AddRoot(make("a"));
  scene.AddRoot(make("b"));
  scene.AwakeAll();
  scene.StartAll();
  // Every object is awake before the first one starts, so a Start may rely on the Awake of others.
  EXPECT_EQ(events, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start"}));
  scene.Destroy(a);
  EXPECT_NE(scene.FindObject("a"), nullptr);  // still there until the frame ends
  Frames(1);
  EXPECT_EQ(scene.FindObject("a"), nullptr);
  EXPECT_EQ(events.back(), "a.destroy");
  EXPECT_EQ(scene.FindAll<LoopProbe>().size(), 1u);
}
