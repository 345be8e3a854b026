/*
 * Checks what the mediator turns events and screens into for its two back-ends, Firebase and
 * Facebook, by comparing recorded lines. An event starts with BeginEvent, takes fields, and leaves
 * at CompleteBuild; until a back-end is ready, it is held. Tests of ready back-ends therefore run
 * 1.5 seconds, longer than both start delays, and drain the record before they act. Tests of held
 * events and screens act right after the start.
 */
#include <gmock/gmock.h>

#include "analytics/facebook/FacebookAnalytics.h"
#include "analytics/firebase/FirebaseAnalytics.h"
#include "analytics_fixture.h"

namespace kinwell::test {
namespace {
using namespace Tessaro::Analytics::Runtime;
using Tessaro::Facebook::Runtime::Analytics::FacebookAnalytics;
using Tessaro::Firebase::Runtime::Analytics::FirebaseAnalytics;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(AnalyticsTest, EventsHeldWhileStartingGoOutInOrderOnTheFirstFrameAfterReady) {
  StartMediator();
  StartWrappers();
  auto* m = KinwellAnalyticsMediator::Instance;
  ASSERT_NE(m, nullptr);
  m->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  m->SingUp("GooglePlay");
  Frame();
  EXPECT_THAT(Sent("firebase sign_up"), IsEmpty());
  EXPECT_TRUE(m->wantsUpdate);  // held events keep frames coming

  auto* fire = BaseAnalyticsMediator::Get<FirebaseAnalytics>();
  auto* face = BaseAnalyticsMediator::Get<FacebookAnalytics>();
  ASSERT_TRUE(fire && face);
  std::vector<std::string> fireLines, faceLines;
  bool fireSeen = false, faceSeen = false;
  // Ends once both have become ready, or after 120 frames, two seconds. A back-end that never gets
  // ready thus fails the comparisons below and does not hang the test.
  for (int i = 0; i < 120 && !(fireSeen && faceSeen); ++i) {
    // Read before and after the frame, so the one in which the status changes can be told apart.
    const bool fireWas = fire->Status() == AnalyticsStatus::IsReady;
    const bool faceWas = face->Status() == AnalyticsStatus::IsReady;
    Frame();
    auto lines = Sent();
    for (auto& l : lines) {
      // The collection switch also writes a line but is no held event, so it is left out.
      if (l.rfind("firebase ", 0) == 0 && l != "firebase collection on") fireLines.push_back(l);
      // These prefixes fit level_achieved and complete_registration, and leave out
      // fb_mobile_activate_app.
      if (l.rfind("facebook fb_mobile_l", 0) == 0 || l.rfind("facebook fb_mobile_c", 0) == 0)
        faceLines.push_back(l);
    }
    // Sent in the very frame the back-end learns it is ready, not later.
    if (!fireWas && fire->Status() == AnalyticsStatus::IsReady) {
      fireSeen = true;
      EXPECT_EQ(fireLines.size(), 2u);
    }
    if (!faceWas && face->Status() == AnalyticsStatus::IsReady) {
      faceSeen = true;
      EXPECT_EQ(faceLines.size(), 2u);
    }
  }
  EXPECT_THAT(fireLines, ElementsAre("firebase level_up", "firebase sign_up method=GooglePlay"));
  EXPECT_THAT(
      faceLines,
      ElementsAre("facebook fb_mobile_level_achieved",
                  "facebook fb_mobile_complete_registration fb_registration_method=GooglePlay"));
  Frame();
  EXPECT_FALSE(m->wantsUpdate);  // nothing held: the idle app may sleep
}

TEST_F(AnalyticsTest, MappingOfUnmappedAndFirebaseOnlyEvents) {
  StartMediator();
  StartWrappers();
  Advance(1.5);
  Sent();
  auto* m = KinwellAnalyticsMediator::Instance;
  // Count() is the number of back-ends that take the event. With 0 the chained calls still work
  // and nothing is sent; OpenApp below has 1, Firebase alone.
  auto progress = m->BeginEvent(BaseEvents::GA_PROGRESS);
  EXPECT_EQ(progress.Count(), 0);
  progress.AddField("x", "1").CompleteBuild();
  auto open = m->BeginEvent(BaseEvents::OpenApp);
  EXPECT_EQ(open.Count(), 1);
  // Of the three UTM values, the first alone appears in the line, as source=fb.
  open.AddUTM("fb", "", std::nullopt).CompleteBuild();
  EXPECT_THAT(Sent(), ElementsAre("firebase app_open source=fb"));
}

TEST_F(AnalyticsTest, ConsentOffStopsNewEventsAndDropsHeldOnes) {
  StartMediator();
  StartWrappers();
  auto* m = KinwellAnalyticsMediator::Instance;
  m->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  m->PushCurrentScreen("Main");  // kept by the Firebase back-end for its ready moment
  m->SetEnable(false);
  EXPECT_FALSE(AnalyticsConsent::Granted());
  m->SingUp("GooglePlay");
  // With consent off an event is tied to no back-end from the start, so completing it has nothing
  // to hold or send.
  EXPECT_EQ(m->BeginEvent(BaseEvents::LevelUp).Count(), 0);
  m->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  m->PushCurrentScreen("Profile");
  EXPECT_THAT(BaseAnalyticsMediator::Views(), ElementsAre("Main", "Profile"));  // still moves
  // Long enough for both back-ends to get ready, the moment at which held events would go out.
  Advance(1.5);
  EXPECT_THAT(Sent(), IsEmpty());  // not even what was completed before the "no"
  m->SetEnable(true);
  m->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  // Exactly the new event, once for each back-end: turning consent on again does not bring back
  // what was dropped.
  EXPECT_THAT(Sent(), ElementsAre("firebase level_up", "facebook fb_mobile_level_achieved"));
}

TEST_F(AnalyticsTest, MediatorEventCannotBeCopiedAndCompletesOnce) {
  static_assert(std::is_move_constructible_v<AnalyticsMediatorEvent>);
  EXPECT_FALSE(std::is_copy_constructible_v<AnalyticsMediatorEvent>);
  EXPECT_FALSE(std::is_copy_assignable_v<AnalyticsMediatorEvent>);
  StartMediator();
  StartWrappers();
  Advance(1.5);
  Sent();
  auto* m = KinwellAnalyticsMediator::Instance;
  m->BeginEvent(BaseEvents::GA_PROGRESS).CompleteBuild();  // the pool holds a list now
  // The level to return to. The event below borrows a list from the pool and must give it back
  // once; a second return by the moved-from object or the repeated completion would leave the pool
  // one larger.
  const size_t pooled = AnalyticsMediatorEvent::Pool::PoolSize();
  auto first = m->BeginEvent(BaseEvents::LevelUp);
  auto moved = std::move(first);
  EXPECT_EQ(first.Count(), 0);
  // One entry for each back-end, taken over whole by the move.
  EXPECT_EQ(moved.Count(), 2);
  first.CompleteBuild();  // the moved-from one holds nothing
  moved.CompleteBuild();
  moved.CompleteBuild();  // a second completion does nothing
  EXPECT_THAT(Sent(), ElementsAre("firebase level_up", "facebook fb_mobile_level_achieved"));
  EXPECT_EQ(AnalyticsMediatorEvent::Pool::PoolSize(), pooled);  // its list went back once
}

TEST_F(AnalyticsTest, FieldsBelowThePushLevelAreLeftOut) {
  StartMediator();
  StartWrappers();
  Advance(1.5);
  Sent();
  auto* m = KinwellAnalyticsMediator::Instance;
  // The push level in force here is Normal: the Low field is missing from both lines, and Normal
  // itself still passes.
  m->BeginEvent("custom")
      .AddField("low", "a", EventPriority::Low)
      .AddField("normal", "b", EventPriority::Normal)
      .AddField("high", "c", EventPriority::High)
      .AddField("max", "d", EventPriority::Maximum)
      .CompleteBuild();
  // An event without fields is sent as its bare name and not skipped.
  m->BeginEvent("bare").CompleteBuild();
  EXPECT_THAT(Sent(), ElementsAre("firebase custom normal=b high=c max=d",
                                  "facebook custom high=c max=d normal=b",  // a map: sorted keys
                                  "firebase bare", "facebook bare"));
  // Typed fields reach Firebase as its typed parameters.
  auto* fire = BaseAnalyticsMediator::Get<FirebaseAnalytics>();
  // Begun on the back-end itself, past the mediator, so no Facebook line appears. The Low field is
  // left out on this path too.
  auto* e = fire->BeginEvent("typed");
  e->AddField("f", 1.5f, EventPriority::High)
      .AddField("i", 7, EventPriority::High)
      .AddField("b", true, EventPriority::High)
      .AddField("skip", 3, EventPriority::Low)
      .SetLevel(int64_t{4});
  e->CompleteBuild();
  EXPECT_THAT(Sent(), ElementsAre("firebase typed f=1.5 i=7 b=1 level=4"));
}

TEST_F(AnalyticsTest, ScreenStackAndScreensPushedBeforeReady) {
  StartMediator();
  StartWrappers();
  auto* m = KinwellAnalyticsMediator::Instance;
  m->PushCurrentScreen("C");
  m->ReplaceCurrentScreen("A", "B");  // C is on top: B goes above it
  EXPECT_THAT(BaseAnalyticsMediator::Views(), ElementsAre("C", "B"));
  // B is on top this time, so D takes its place and the stack stays two deep.
  m->ReplaceCurrentScreen("B", "D");
  EXPECT_THAT(BaseAnalyticsMediator::Views(), ElementsAre("C", "D"));
  // Three screens were current before Firebase was ready, C, B and D, but only the last is
  // reported.
  Advance(1.5);
  EXPECT_THAT(Sent("firebase screen"), ElementsAre("firebase screen D"));  // the last one
  m->ToBackScreen();
  EXPECT_THAT(Sent("firebase screen"), ElementsAre("firebase screen C"));  // now on top
  m->ToBackScreen();  // nothing is left: the screen just left is the one reported
  EXPECT_THAT(BaseAnalyticsMediator::Views(), IsEmpty());
  EXPECT_THAT(Sent("firebase screen"), ElementsAre("firebase screen C"));
  m->ToBackScreen();  // an empty stack: nothing to go back from
  EXPECT_THAT(Sent("firebase screen"), IsEmpty());
  // Works from an empty stack as well, leaving E as the single entry.
  m->ClearAndSetScreen("E");
  EXPECT_THAT(BaseAnalyticsMediator::Views(), ElementsAre("E"));
}

TEST_F(AnalyticsTest, SecondMediatorRemovesItself) {
  StartMediator();
  auto* first = KinwellAnalyticsMediator::Instance;
  auto go = std::make_unique<engine::GameObject>("Again");
  go->AddComponent(std::make_unique<KinwellAnalyticsMediator>());
  auto* second = scene->AddRoot(std::move(go));
  // The second mediator wakes while Instance is taken. It marks its object for removal and adds no
  // back-ends, so the shared list stays at two.
  scene->AwakeAll();
  EXPECT_EQ(KinwellAnalyticsMediator::Instance, first);
  EXPECT_TRUE(second->markedForDestroy);
  EXPECT_EQ(BaseAnalyticsMediator::Analytics().size(), 2u);
}

TEST_F(AnalyticsTest, SteadyStateMakesNoNewLists) {
  StartMediator();
  StartWrappers();
  Advance(1.5);
  Sent();
  auto* m = KinwellAnalyticsMediator::Instance;
  auto send = [&] {
    m->BeginEvent(BaseEvents::LevelUp).AddField("level", "3").CompleteBuild();
    m->BeginEvent("custom").AddField("k", "v").CompleteBuild();
    m->SingUp("GooglePlay");
  };
  // Warm-up: the first rounds may create lists, which then return to the pool for the measured
  // rounds to reuse.
  for (int i = 0; i < 10; ++i) send();
  // Counts lists created, not lists in use, so a single new one in the thousand rounds is noticed.
  const auto before = Tessaro::QuillPool::Runtime::TmpListCreated().load();
  for (int i = 0; i < 1000; ++i) send();
  EXPECT_EQ(Tessaro::QuillPool::Runtime::TmpListCreated().load(), before);
  // The warm-up was not drained, so 1010 rounds count: three events each, sent to two back-ends,
  // makes 6060 lines. This also shows that no event was lost to the reuse.
  EXPECT_EQ(Sent().size(), 1010u * 6);
}

}  // namespace
}  // namespace kinwell::test
