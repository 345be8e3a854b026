/*
 * Drives the Firebase and Facebook wrappers through start-up, failure and a second run, and checks
 * their status, their subscriptions and the exact lines sent to the services. Time moves only when
 * a test steps frames, so calls made before Advance fall inside the start-up run and calls after
 * it meet a finished one. Failure settings have to be applied to a service before its wrapper
 * starts. The link parser, the event type and the list pool are also tested without the fixture.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "analytics/firebase/FirebaseAnalytics.h"
#include "analytics/firebase/RemoteConfig.h"
#include "analytics/pool/TmpList.h"
#include "analytics_fixture.h"

namespace kinwell::test {
namespace {
using namespace Tessaro::Analytics::Runtime;
using Tessaro::Facebook::Runtime::FacebookApplication;
using Tessaro::Firebase::Runtime::FirebaseApplication;
using Tessaro::Firebase::Runtime::RemoteConfig;
using Tessaro::ModuleAdapters::Runtime::StatusInitialize;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- deferred deep link ---

TEST(DeepLinkQuery, PairsAsDescribed) {
  using Pairs = std::map<std::string, std::string>;
  struct Case {
    const char* url;
    // No value means the URL has no query at all; an empty map means it has a "?" but no pairs.
    std::optional<Pairs> pairs;
  };
  const Pairs spring{{"utm_source", "fb"}, {"utm_medium", "ad"}, {"utm_campaign", "spring"}};
  // Pairs are split before they are decoded, and "+" is handled apart from escapes: in "a+b%2Bc"
  // the bare plus becomes a space while %2B survives as a plus. Broken escapes such as "%zz" and
  // "%4" stay as text.
  const Case cases[] = {
      {"https://x.example/?utm_source=fb&utm_medium=ad&utm_campaign=spring", spring},
      {"kinwell://open?utm_source=fb&utm_medium=ad&utm_campaign=spring", spring},  // after host
      {"https://x.example?utm_campaign=x", Pairs{{"utm_campaign", "x"}}},
      {"https://x.example/a/b.html?utm_campaign=x", Pairs{{"utm_campaign", "x"}}},  // after path
      {"https://x.example/?utm_campaign=spring%20sale#top", Pairs{{"utm_campaign", "spring sale"}}},
      {"https://x.example/?c=a+b%2Bc", Pairs{{"c", "a b+c"}}},              // "+" is a space
      {"https://x.example/?utm%5Fsource=fb", Pairs{{"utm_source", "fb"}}},  // keys decode too
      {"kinwell://open?c=%F0%9F%A4%97%20%E6%8A%B1", Pairs{{"c", "\U0001F917 \u62B1"}}},
      {"kinwell://open?c=\u00E9t\u00E9", Pairs{{"c", "\u00E9t\u00E9"}}},  // raw UTF-8 as it is
      {"https://x.example/?c=100%&d=%zz%4", Pairs{{"c", "100%"}, {"d", "%zz%4"}}},
      {"https://x.example/?c=%FF%FE", Pairs{{"c", "%FF%FE"}}},  // not UTF-8: as it stood
      {"https://x.example/?c=%C0%AF", Pairs{{"c", "%C0%AF"}}},  // overlong: as it stood
      {"https://x.example/?a=1&a=2", Pairs{{"a", "2"}}},        // a later pair replaces
      {"https://x.example/?k=&flag", Pairs{{"k", ""}, {"flag", ""}}},
      {"https://x.example/?&&a=1&", Pairs{{"a", "1"}}},   // empty pieces are skipped
      {"https://x.example/?a=b=c", Pairs{{"a", "b=c"}}},  // the first "=" splits
      {"https://x.example/?", Pairs{}},
      {"https://x.example/?#a=1", Pairs{}},
      {"https://x.example/#top?a=1", std::nullopt},  // "?" inside the fragment
      {"https://x.example/path", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FacebookApplication::ParseDeepLinkQuery(c.url), c.pairs) << c.url;
}

// The callback is called directly here, once start-up is over, so each event is sent at once
// instead of being held.
TEST_F(AnalyticsTest, DeferredLinksWithPairsRaiseOpenApp) {
  StartMediator();
  StartWrappers();
  Advance(1.5);
  // Throws away the start-up lines, so the first case sees only its own.
  Sent();
  struct Case {
    const char* url;
    const char* sent;  // the Firebase line, or null for none
  };
  // Only source, medium and campaign reach the line, in that order, and empty ones are left out.
  // "ref=home&utm_term=x&utm_medium=mail" therefore gives just "medium=mail".
  const Case cases[] = {
      {"kinwell://open?utm_source=fb&utm_medium=ad&utm_campaign=spring",
       "firebase app_open source=fb medium=ad campaign=spring"},
      {"https://x.example/go?utm_campaign=spring%20sale#top",
       "firebase app_open campaign=spring sale"},
      {"kinwell://open?utm_campaign=%F0%9F%A4%97+hug", "firebase app_open campaign=\U0001F917 hug"},
      {"https://x.example/?utm_source=a&utm_source=b", "firebase app_open source=b"},
      {"https://x.example/?ref=home&utm_term=x&utm_medium=mail", "firebase app_open medium=mail"},
      // Pairs without UTM values still tell of an opening from a link.
      {"https://x.example/?utm_source=&utm_medium=&utm_campaign=", "firebase app_open"},
      {"https://x.example/?ref=home&utm_term=x", "firebase app_open"},
      {"https://x.example/?a=1", "firebase app_open"},
      {"https://x.example/?", nullptr},  // no pair
      {"https://x.example/?&", nullptr},
      {"kinwell://open", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    FacebookApplication::FacebookDeepLinkCallback({std::string(c.url)});
    // Sent has no prefix here, so an extra line from another service would fail the case too.
    if (c.sent) EXPECT_THAT(Sent(), ElementsAre(c.sent)) << c.url;
    else EXPECT_THAT(Sent(), IsEmpty()) << c.url;
  }
}

// Here the link comes from the service during start-up, not from a direct call to the callback.
TEST_F(AnalyticsTest, DeferredLinkRaisesOpenAppOnFirebaseOnly) {
  Apply(*facebook, "deferred-link", {"https://x.example/?utm_campaign=x"});
  StartMediator();
  StartWrappers();
  Advance(1.5);
  // Drained once and kept, because a second Sent would come back empty and the negative check
  // would pass for nothing.
  auto lines = Sent();
  EXPECT_THAT(lines, ::testing::Contains("firebase app_open campaign=x"));
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("facebook app"))));
}

TEST_F(AnalyticsTest, FacebookInitFailingDropsHeldAndLaterEvents) {
  Apply(*facebook, "init", {"fail"});
  Apply(*facebook, "deferred-link", {"https://x.example/?utm_source=fb"});
  StartMediator();
  StartWrappers();
  // Raised before any frame has run, so this event is held; the one after Advance meets the
  // failure already known.
  KinwellAnalyticsMediator::Instance->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  Advance(1.5);
  KinwellAnalyticsMediator::Instance->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  EXPECT_EQ(FacebookApplication::Status(), StatusInitialize::Failed);
  EXPECT_THAT(Sent("facebook"), IsEmpty());  // no activation, no deep link, no events
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Failed to Initialize the Facebook SDK"));
}

TEST_F(AnalyticsTest, FacebookWaitAfterTheRunEndsCompletesAndHideStopsTime) {
  StartWrappers();
  Advance(1.0);
  // The check inside the callback proves nothing if the callback never runs, so this flag is
  // tested as well.
  bool done = false;
  FacebookApplication::WaitInitialize([&](StatusInitialize s) {
    done = true;
    EXPECT_EQ(s, StatusInitialize::Success);
  });
  Frame();
  EXPECT_TRUE(done);
  Apply(*facebook, "sdk-screen", {"shown"});
  EXPECT_EQ(rt.loop.timeScale, 0.0f);
  Apply(*facebook, "sdk-screen", {"hidden"});
  EXPECT_EQ(rt.loop.timeScale, 1.0f);
}

// --- Firebase wrapper ---

TEST_F(AnalyticsTest, FirebaseWaitAfterTheRunEndsCompletesAtOnce) {
  FirebaseApplication::Awake();
  FirebaseApplication::Awake();  // one run only
  Advance(1.0);
  // A run still going would make the wait below a pending one, so the test stops here unless it
  // has ended.
  ASSERT_EQ(FirebaseApplication::Status(), StatusInitialize::Success);
  // Starts empty, to tell a callback that never ran from one that gave some status.
  std::optional<StatusInitialize> got;
  FirebaseApplication::WaitInitialize([&](StatusInitialize s) { got = s; });
  EXPECT_EQ(got, StatusInitialize::Success);  // synchronously, no worker
  EXPECT_EQ(engine::WorkersInFlight(), 0);
  // The callback must not also be queued for a later tick.
  EXPECT_FALSE(rt.loop.HasPosted());
}

TEST_F(AnalyticsTest, CanReceiveMessagesBeforeAndAfterTheRunSubscribesOnce) {
  int tokens = 0;
  std::string token;
  FirebaseApplication::TokenReceived.Add([&](const auto& a) {
    ++tokens;
    token = a.Token;
  });
  FirebaseApplication::Awake();
  FirebaseApplication::CanReceiveMessages();
  // The repeated call must not subscribe twice; the single token counted below shows it.
  FirebaseApplication::CanReceiveMessages();
  EXPECT_FALSE(firebase->MessagingSubscribed());  // waits for the end of the run
  Advance(1.0);
  EXPECT_TRUE(FirebaseApplication::IsStartedReceiveMessages());
  EXPECT_EQ(tokens, 1);
  EXPECT_EQ(token.size(), 64u);
  // The token must stay out of the logs.
  EXPECT_FALSE(AnyLineHas(rt.Logs(), token));

  // A new process on the same device: same token; allowing after the run subscribes at once.
  Reset();
  // Reset clears the wrappers' side and this ends the service's side; the service object stays,
  // standing for the same device.
  firebase->OnQuit();
  // The count goes from 1 to 2 by the end. It would reach 3 if the handler added before Reset were
  // still there.
  FirebaseApplication::TokenReceived.Add([&](const auto& a) {
    ++tokens;
    EXPECT_EQ(a.Token, token);
  });
  FirebaseApplication::Awake();
  Advance(1.0);
  EXPECT_FALSE(firebase->MessagingSubscribed());
  FirebaseApplication::CanReceiveMessages();
  EXPECT_TRUE(firebase->MessagingSubscribed());
  FirebaseApplication::CanReceiveMessages();
  Advance(0.1);
  EXPECT_EQ(tokens, 2);
}

TEST_F(AnalyticsTest, ReInitializeDuringWaitDoesNothingAndAfterRunsAgain) {
  int reinit = 0;
  FirebaseApplication::ReInitializeInvoke.Add([&] { ++reinit; });
  FirebaseApplication::Awake();
  FirebaseApplication::ReInitialize();
  EXPECT_EQ(reinit, 0);
  Advance(1.0);
  FirebaseApplication::CanReceiveMessages();
  // With the run over, this one call raises the event, puts the status back to Wait and drops the
  // subscription, all before another frame.
  FirebaseApplication::ReInitialize();
  EXPECT_EQ(reinit, 1);
  EXPECT_EQ(FirebaseApplication::Status(), StatusInitialize::Wait);
  EXPECT_FALSE(firebase->MessagingSubscribed());
  Advance(1.0);
  EXPECT_EQ(FirebaseApplication::Status(), StatusInitialize::Success);
  EXPECT_TRUE(firebase->MessagingSubscribed());  // the allowance stays
}

TEST_F(AnalyticsTest, SetUserIdDuringStartUpWaitsForTheDependencyCheck) {
  FirebaseApplication::Awake();
  FirebaseApplication::SetUserId("u1");
  EXPECT_THAT(Sent(), IsEmpty());
  Advance(0.5);
  // One id goes to both analytics and crashlytics, and only after collection is switched on.
  EXPECT_THAT(Sent(), ElementsAre("firebase collection on", "firebase user-id u1",
                                  "firebase crashlytics user-id u1"));
}

// --- the wrapper failing ---

class FailingFirebase : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    // The two keys cover both sources: the first is saved between launches and defaults to false,
    // the second is not saved and defaults to true.
    settings = nlohmann::json::parse(R"({"remoteConfig": {"booleans": [
        {"key": "facebookAutoEvents", "default": false, "save": true},
        {"key": "plain", "default": true}]}})");
    rt.runtime.settings = &settings;
  }
  // A member because the runtime is given only its address.
  nlohmann::json settings;
};

TEST_F(FailingFirebase, HeldEventsDroppedDefaultsAndRememberedValuesUsed) {
  Apply(*firebase, "dependencies", {"unavailable"});
  Apply(*firebase, "remote", {"plain", "false"});           // would be served, but never fetched
  rt.prefs.SetInt("saveRemoteProp_facebookAutoEvents", 1);  // received on an earlier launch
  StartMediator();
  StartWrappers();
  auto* m = KinwellAnalyticsMediator::Instance;
  m->BeginEvent(BaseEvents::LevelUp).CompleteBuild();
  m->PushCurrentScreen("Main");
  FirebaseApplication::CanReceiveMessages();
  Advance(1.5);
  EXPECT_EQ(FirebaseApplication::Status(), StatusInitialize::Failed);
  m->SingUp("GooglePlay");
  EXPECT_EQ(m->BeginEvent(BaseEvents::OpenApp).Count(), 0);
  EXPECT_THAT(Sent("firebase"), IsEmpty());
  // The default and the fallback are both false, so true can only come from the value remembered
  // in the preferences.
  EXPECT_TRUE(RemoteConfig::GetBool("facebookAutoEvents", false));
  // The remote value and the fallback are both false, so true can only be the configured default.
  EXPECT_TRUE(RemoteConfig::GetBool("plain", false));
  EXPECT_TRUE(firebase->MessagingSubscribed());  // still subscribed when allowed
}

TEST_F(FailingFirebase, CheckThatCannotStartFailsAtOnce) {
  Apply(*firebase, "dependencies", {"error"});
  StartMediator();
  FirebaseApplication::Awake();
  // Read before any frame: a check that cannot start counts as complete straight away. The
  // statuses below are read after six frames.
  EXPECT_TRUE(FirebaseApplication::IsCheckDependenciesComplete());
  Advance(0.1);
  EXPECT_EQ(FirebaseApplication::Status(), StatusInitialize::Failed);
  EXPECT_EQ(BaseAnalyticsMediator::Get<Tessaro::Firebase::Runtime::Analytics::FirebaseAnalytics>()
                ->Status(),
            AnalyticsStatus::Failed);
}

// --- thread use (run under ThreadSanitizer by scripts/tsan.sh) ---

TEST(AnalyticsThreads, EventSubscriptionAndPoolsFromManyThreads) {
  Tessaro::ModuleAdapters::Runtime::Event<int> ev;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Handlers of other threads may be called by this thread's Invoke, so they touch only
        // `calls`, which outlives all the threads.
        auto id = ev.Add([&](const int&) { calls.fetch_add(1); });
        ev.Invoke(1);
        ev.Remove(id);
        using Pool = Tessaro::QuillPool::Runtime::TmpList<int>;
        auto* l = Pool::Get();
        l->push_back(i);
        // Hands the list back to the pool, so `l` must not be used afterwards. A size of 1 shows
        // that the list came out empty and was not shared with another thread.
        auto arr = Pool::ReleaseAndToArray(l);
        EXPECT_EQ(arr.size(), 1u);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_TRUE(ev.Empty());
  // Each of the 4 threads calls its own handler 200 times, which makes 800; calls that overlap
  // with other threads' handlers can only add to that.
  EXPECT_GE(calls.load(), 800);
}

TEST_F(AnalyticsTest, TokenRaisedOnAnotherThreadReachesTheHandlers) {
  std::atomic<int> seen{0};
  FirebaseApplication::TokenReceived.Add([&](const auto&) { seen.fetch_add(1); });
  std::thread sdk([] { FirebaseApplication::TokenReceived.Invoke({"t"}); });
  // Added while the other thread may be raising the token, so this handler may or may not see it.
  // The first was added before the thread started and must, hence at least 1.
  FirebaseApplication::TokenReceived.Add([&](const auto&) { seen.fetch_add(1); });
  // No frame is stepped: once the raising thread has ended, the handler must already have run.
  sdk.join();
  EXPECT_GE(seen.load(), 1);
}

}  // namespace
}  // namespace kinwell::test
