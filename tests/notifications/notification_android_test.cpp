#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "notif_fixture.h"
#include "notifications/NotificationAndroid.h"

using kinwell::engine::TimeSpan;
using kinwell::services::NotificationState;
using kinwell::test::AnyLineHas;
using kinwell::test::NotifFixture;
using Organizer::Notifications::Platforms::NotificationAndroid;

namespace {

class Android : public NotifFixture {
 protected:
  // Moving the clock is what turns a waiting notification into a delivered one. The arguments of
  // TimeSpan are days, hours, minutes and seconds.
  void Later(int hours) { rt.SetNow(rt.Now() + TimeSpan(0, hours, 0, 0)); }
  NotificationAndroid adapter;
};

TEST_F(Android, ChannelIsRegisteredOnceUntilTheStoreIsReset) {
  adapter.InitNotifications(nullptr);
  EXPECT_THAT(Scheduler().DrainReceived(),
              ::testing::ElementsAre("register-channel default_id228", "initialize"));
  // The flag is kept under the channel's id. Its presence makes the second call below skip the
  // registration, though "initialize" is still sent.
  EXPECT_EQ(rt.prefs.GetInt("ChannelCreated: default_id228", 0), 1);
  const auto channels = Scheduler().Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].name, "default channel");
  EXPECT_EQ(channels[0].description, "Generic notifications");
  EXPECT_EQ(channels[0].importance, "High");

  adapter.InitNotifications(nullptr);
  EXPECT_THAT(Scheduler().DrainReceived(), ::testing::ElementsAre("initialize"));

  // The reset wipes the flag but leaves the scheduler's channel alone, so a missing flag is by
  // itself enough to register again.
  MM::NullProgress();
  adapter.InitNotifications(nullptr);
  EXPECT_THAT(Scheduler().DrainReceived(),
              ::testing::ElementsAre("register-channel default_id228", "initialize"));
}

// The flag lives in the store, the channel on the device: a store brought to a new phone
// (or a scheduler that lost its state) still gets the channel registered.
TEST_F(Android, ChannelIsRegisteredWheneverTheSchedulerLacksIt) {
  adapter.InitNotifications(nullptr);
  // Only the scheduler's database goes; the preferences stay. That gives the mismatch under test,
  // a flag that says 1 beside a scheduler with no channels.
  NewPhoneScheduler();
  ASSERT_EQ(rt.prefs.GetInt("ChannelCreated: default_id228", 0), 1);
  adapter.InitNotifications(nullptr);
  EXPECT_THAT(Scheduler().DrainReceived(),
              ::testing::ElementsAre("register-channel default_id228", "initialize"));
  ASSERT_EQ(Scheduler().Channels().size(), 1u);
}

TEST_F(Android, BuildersFillIconsStyleAndIntent) {
  adapter.InitNotifications(nullptr);
  const auto at = rt.Now() + TimeSpan(0, 1, 0, 0);
  auto plain = Scheduler().Find(adapter.CreateNotification("T", "x", at));
  // A reward of 0 is still written to the intent, as "0", whereas the plain builder leaves the
  // intent empty. The launch code tells the two apart: the first logs a payment of 0 coins, the
  // second logs nothing about coins.
  auto reward = Scheduler().Find(adapter.CreateRewardNotification("R", "y", at, 0));
  ASSERT_TRUE(plain && reward);
  EXPECT_EQ(plain->channel, "default_id228");
  EXPECT_EQ(plain->content.smallIcon, "small_icon_1");
  EXPECT_EQ(plain->content.largeIcon, "");
  EXPECT_EQ(plain->content.style, "BigText");
  EXPECT_FALSE(plain->content.intentData);
  EXPECT_EQ(reward->content.intentData, "0");
  EXPECT_EQ(reward->content.style, "BigText");
  EXPECT_EQ(reward->content.fireTime, at);
  EXPECT_LT(plain->id, reward->id);
}

TEST_F(Android, CancelFollowsTheStatus) {
  adapter.InitNotifications(nullptr);
  // Three fates for ids 1, 2 and 3: after the two hours below, the first is still waiting (due at
  // 5 h), the second has been shown (due at 1 h), and the third has been erased by "forget", so
  // its status is Unknown.
  const int32_t scheduled = adapter.CreateNotification("a", "a", rt.Now() + TimeSpan(0, 5, 0, 0));
  const int32_t delivered = adapter.CreateNotification("b", "b", rt.Now() + TimeSpan(0, 1, 0, 0));
  const int32_t forgotten = adapter.CreateNotification("c", "c", rt.Now() + TimeSpan(0, 1, 0, 0));
  auto forget = Scheduler().Apply("forget", {std::to_string(forgotten)});
  ASSERT_TRUE(forget.ok()) << forget.error();
  Later(2);
  rt.Logs();
  Scheduler().DrainReceived();

  adapter.CancelNotification(scheduled);
  adapter.CancelNotification(delivered);  // a task done after its reminder: out of the shade
  adapter.CancelNotification(forgotten);
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[info] Notification 1 status: Scheduled"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Cancelled scheduled notification 1"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Notification 2 status: Delivered"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Cancelled delivered notification 2"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Notification 3 status: Unknown"));
  // Cancelling changes the state but keeps the record, so the notification can still be looked up
  // afterwards.
  EXPECT_EQ(Scheduler().Find(scheduled)->state, NotificationState::Cancelled);
  EXPECT_EQ(Scheduler().Find(delivered)->state, NotificationState::Cancelled);
  EXPECT_TRUE(Scheduler().Delivered().empty());
  // The adapter asks for the status before it acts. For the unknown id 3 it stops there, and no
  // cancel is sent.
  EXPECT_THAT(Scheduler().DrainReceived(),
              ::testing::ElementsAre("status 1", "cancel 1", "status 2", "cancel 2", "status 3"));

  // A sub-task's "no notification" ids never reach the scheduler.
  for (int32_t none : {0, -1}) {
    adapter.CancelNotification(none);
    EXPECT_TRUE(AnyLineHas(rt.Logs(), "[info] No notification with id " + std::to_string(none) +
                                          ", returning from the method."));
  }
  EXPECT_TRUE(Scheduler().DrainReceived().empty());
}

// Moving the miss-you series withdraws only what still waits: one shown while the app was
// closed stays in the shade.
TEST_F(Android, WithdrawScheduledKeepsAShownOne) {
  adapter.InitNotifications(nullptr);
  const int32_t waiting = adapter.CreateNotification("a", "a", rt.Now() + TimeSpan(0, 5, 0, 0));
  const int32_t shown = adapter.CreateNotification("b", "b", rt.Now() + TimeSpan(0, 1, 0, 0));
  Later(2);
  rt.Logs();
  // Unlike CancelNotification, which also removes a delivered notification, this call acts on the
  // state Scheduled and leaves id 2 as it was.
  adapter.WithdrawScheduled(waiting);
  adapter.WithdrawScheduled(shown);
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[info] Kept delivered notification 2"));
  EXPECT_EQ(Scheduler().Find(waiting)->state, NotificationState::Cancelled);
  EXPECT_EQ(Scheduler().Find(shown)->state, NotificationState::Delivered);
}

TEST_F(Android, RescheduleWithAnIdMissingFromTheListAppendsTheNewOne) {
  adapter.InitNotifications(nullptr);
  MM::missIndexes = {4};
  // Id 9 is not in the list {4}, so there is no slot to replace. The new notification gets id 1
  // from the fresh scheduler and goes to the end, giving "4,1".
  adapter.RescheduleNotification("t", "x", rt.Now() + TimeSpan(0, 3, 0, 0), 0, 9);
  EXPECT_EQ(rt.prefs.GetString(MM::strMissYouNotifIndex, ""), "4,1");
}

// The app opened from a delivered notification pays the coins its intent carries.
TEST_F(Android, LaunchRewardComesFromTheOpeningNotification) {
  struct Case {
    const char* name;
    std::optional<std::string> intent;
    int32_t coins;
    const char* logPart;
  };
  // Each case starts from 300 coins, so an intent of "200" leaves 500. "12abc" must be refused as
  // a whole: reading just its leading digits would leave 312. A null logPart means that no log
  // line may mention coins.
  const std::vector<Case> cases = {
      {"reward debug notification", "200", 500,
       "[info] Added 200 coins for rewarded push notification"},
      {"task reminder", "0", 300, "[info] Added 0 coins for rewarded push notification"},
      {"large icon notification", std::nullopt, 300, nullptr},
      {"foreign intent data", "12abc", 300, "[warn] Notification 1 carries intent data \"12abc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)Scheduler().Apply("forget", {"all"});
    // The balance is set again for each case, since the first one leaves 500 behind.
    rt.prefs.SetInt(MM::strCoins, 300);
    NewPhoneScheduler();  // each case on a fresh scheduler: its first id is 1
    Scheduler().Send({"t", "x", rt.Now() + TimeSpan(0, 0, 0, 7), "small_icon_1", "", "", c.intent},
                     "default_id228");
    // The notification is due after 7 seconds, so an hour later it has been delivered and can be
    // opened as "latest".
    Later(1);
    rt.Logs();
    Launch("latest");
    EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), c.coins);
    const auto logs = rt.Logs();
    if (c.logPart) EXPECT_TRUE(AnyLineHas(logs, c.logPart));
    else EXPECT_FALSE(AnyLineHas(logs, "coins"));
  }

  // A plain launch afterwards carries no intent: nothing is paid twice.
  Launch();
  EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), 300);
}

// Opening the app from the same notification again (or after a restart) pays nothing more;
// another notification with a reward still pays.
TEST_F(Android, ANotificationPaysItsRewardOnce) {
  Launch();
  // Sends straight to the scheduler with a ready-made intent, so the test depends on how a launch
  // reads the reward and not on how the builders write it.
  const auto send = [&] {
    return Scheduler().Send(
        {"t", "x", rt.Now() + TimeSpan(0, 0, 0, 7), "small_icon_1", "", "", std::string("200")},
        "default_id228");
  };
  const int32_t first = send();
  Later(1);
  Launch(std::to_string(first));
  // The balance starts at 300, so the first opening makes it 500.
  EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), 500);
  rt.Logs();
  Launch(std::to_string(first));
  // The restart reads the same data directory again. The record of the payment has to survive it,
  // or the next launch would bring the balance to 700 too early.
  RestartScheduler();
  Launch(std::to_string(first));
  EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), 500);
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "already paid its reward"));
  // A new notification has its own id, so the payment recorded for the first does not block it:
  // 500 + 200 = 700.
  const int32_t second = send();
  Later(1);
  Launch(std::to_string(second));
  EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), 700);
}

TEST_F(Android, RewardDebugButtonPaysTwoHundredWhenTheAppIsOpenedFromIt) {
  // The button belongs to the manager, which does not exist until a launch has created it.
  Launch();
  manager->OnClick_CreateRewardNotification();
  // The button's notification fires after 7 seconds, so 8 are enough. The miss-you series is at
  // least 3 hours away, which makes the reward the latest one delivered.
  rt.SetNow(rt.Now() + TimeSpan(0, 0, 0, 8));
  Launch("latest");
  EXPECT_EQ(rt.prefs.GetInt(MM::strCoins, -1), 500);
}

}  // namespace
