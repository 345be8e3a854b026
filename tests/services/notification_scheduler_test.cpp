#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "../notifications/notif_fixture.h"
#include "engine/prefs/prefs.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;
using kinwell::services::NotificationContent;
using kinwell::services::NotificationState;
using kinwell::services::NotificationStatus;
using kinwell::test::AnyLineHas;
using kinwell::test::NotifFixture;

namespace {

class Scheduler : public NotifFixture {
 protected:
  int32_t SendIn(TimeSpan after, const std::string& title = "t") {
    const NotificationContent c{title, "x", rt.Now() + after, "", "", "", "0"};
    return NotifFixture::Scheduler().Send(c, "default_id228");
  }
  kinwell::services::NotificationScheduler& S() { return NotifFixture::Scheduler(); }
};

TEST_F(Scheduler, IdsArePositiveAndNeverReusedAcrossRestarts) {
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 1);
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 2);
  S().Cancel(2);
  std::string error;
  ASSERT_TRUE(S().Apply("forget", {"all"}, &error));
  RestartScheduler();
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 3);
}

TEST_F(Scheduler, AnActionWritesTheFileOnceWhenItEnds) {
  auto onDisk = [&] {
    std::ifstream in(S().FilePath());
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  SendIn(TimeSpan(0, 1, 0, 0));  // outside an action: written at once
  const std::string before = onDisk();
  EXPECT_NE(before.find("\"nextId\": 2"), std::string::npos);
  {
    kinwell::engine::PrefsAction outer(nullptr);
    {
      kinwell::engine::PrefsAction inner(nullptr);
      for (int i = 0; i < 5; ++i) S().Cancel(SendIn(TimeSpan(0, 2, 0, 0)));
    }
    EXPECT_EQ(onDisk(), before);  // an inner action's end is not the action's end
    EXPECT_EQ(S().All().size(), 6u);  // what is read comes from memory
  }
  EXPECT_NE(onDisk().find("\"nextId\": 7"), std::string::npos);
  RestartScheduler();
  EXPECT_EQ(S().All().size(), 6u);
}

TEST_F(Scheduler, OnlyTheLatestCancelledAreKept) {
  for (int i = 0; i < 210; ++i) S().Cancel(SendIn(TimeSpan(0, 1, 0, 0)));
  const int32_t live = SendIn(TimeSpan(0, 1, 0, 0));
  RestartScheduler();
  const auto all = S().All();
  ASSERT_EQ(all.size(), 201u);
  EXPECT_EQ(all.front().id, 11);  // the ten oldest cancelled ones are gone
  EXPECT_EQ(all.back().id, live);
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), live + 1);
}

TEST_F(Scheduler, DeliversWhatFellDueWhileTheAppWasClosed) {
  const DateTime start = rt.Now();
  const int32_t soon = SendIn(TimeSpan(0, 1, 0, 0) + TimeSpan(1234));  // a fraction of a second
  const int32_t later = SendIn(TimeSpan(0, 30, 0, 0));
  // The app closes; the phone is off-screen for two hours; the next look delivers.
  RestartScheduler();
  rt.SetNow(start + TimeSpan(0, 1, 0, 0));
  EXPECT_EQ(S().Status(soon), NotificationStatus::Scheduled);  // due only after its exact instant
  rt.SetNow(start + TimeSpan(0, 2, 0, 0));
  RestartScheduler();
  EXPECT_EQ(S().Find(soon)->state, NotificationState::Delivered);
  EXPECT_EQ(S().Find(soon)->content.fireTime, start + TimeSpan(0, 1, 0, 0) + TimeSpan(1234));
  EXPECT_EQ(S().Status(later), NotificationStatus::Scheduled);
  // Delivery was saved: it holds after another restart.
  RestartScheduler();
  EXPECT_EQ(S().Delivered().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(S().FilePath() + ".tmp"));
}

TEST_F(Scheduler, OpeningFromANotification) {
  const int32_t a = SendIn(TimeSpan(0, 2, 0, 0), "A");
  const int32_t b = SendIn(TimeSpan(0, 1, 0, 0), "B");
  const int32_t c = SendIn(TimeSpan(0, 9, 0, 0), "C");
  std::string error;
  EXPECT_FALSE(S().OpenFrom("latest", &error));
  EXPECT_EQ(error, "no notification has been delivered");

  rt.SetNow(rt.Now() + TimeSpan(0, 1, 30, 0));
  S().DeliverDue();  // B
  rt.SetNow(rt.Now() + TimeSpan(0, 1, 0, 0));
  S().DeliverDue();  // A, delivered last although issued first

  EXPECT_FALSE(S().OpenFrom(std::to_string(c), &error));
  EXPECT_EQ(error, "notification 3 is scheduled, not delivered");
  EXPECT_FALSE(S().OpenFrom("77", &error));
  EXPECT_EQ(error, "no notification 77");
  EXPECT_FALSE(S().OpenFrom("x1", &error));

  ASSERT_TRUE(S().OpenFrom("latest", &error));
  S().OnLaunch();
  EXPECT_EQ(S().LastNotificationIntent()->id, a);
  S().OnQuit();
  S().OnLaunch();
  EXPECT_FALSE(S().LastNotificationIntent());  // a plain launch

  ASSERT_TRUE(S().OpenFrom(std::to_string(b), &error));
  S().OnLaunch();
  EXPECT_EQ(S().LastNotificationIntent()->content.title, "B");
}

TEST_F(Scheduler, OutcomeSettings) {
  std::string error;
  ASSERT_TRUE(S().Apply("available", {"off"}, &error));
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), -1);
  EXPECT_EQ(S().Status(1), NotificationStatus::Unavailable);
  ASSERT_TRUE(S().Apply("available", {"on"}, &error));
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 1);
  EXPECT_FALSE(S().Apply("available", {"maybe"}, &error));
  EXPECT_EQ(error, "expected available on|off");
  EXPECT_FALSE(S().Apply("forget", {}, &error));
  EXPECT_FALSE(S().Apply("colour", {"red"}, &error));
  EXPECT_EQ(S().SettingsHelp().size(), 2u);
}

TEST_F(Scheduler, DamagedFileIsKeptAsideAndTheSchedulerStartsEmpty) {
  SendIn(TimeSpan(0, 1, 0, 0));
  { std::ofstream(S().FilePath()) << "{ not json"; }
  rt.Logs();
  RestartScheduler();
  EXPECT_TRUE(S().All().empty());
  EXPECT_TRUE(std::filesystem::exists(S().FilePath() + ".damaged"));
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] notifications: "));
}

}  // namespace
