/*
 * Checks the series of five "miss you" notifications that every launch schedules again, and the
 * manager's task and debug notifications. The ids are stored as a comma-separated list in which
 * position i belongs to level i, and a launch swaps each old id for a new one in the same
 * position. Most tests prepare that list, call Launch, and then compare the stored ids with what
 * the scheduler holds. The delays count from the moment of launch, so the time is noted just
 * before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "model/ClassCollection.h"
#include "model/MissNotifications.h"
#include "notif_fixture.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;
using kinwell::services::NotificationState;
using kinwell::test::AnyLineHas;
using kinwell::test::NotifFixture;

namespace {

// Hours after the launch for levels 1 to 4, so level n reads entry n - 1. Level 0 is missing
// because its delay is drawn at random.
constexpr int kLaterHours[] = {24, 44, 74, 100};

class MissYou : public NotifFixture {
 protected:
  // Reloads the shared list before reading it and returns a copy, which later launches do not
  // change.
  std::vector<int32_t> Ids() {
    MM::GetMissNotificationsIndexes();
    return MM::missIndexes;
  }
  // Every stored id belongs to a scheduled notification of its own level, fired from `launch`.
  void ExpectLevelsInOrder(DateTime launch) {
    const auto ids = Ids();
    // A failed ASSERT leaves this helper but not the test that called it. Here it also prevents
    // reading past the end of a short list in the loop below.
    ASSERT_EQ(ids.size(), 5u);
    const auto& levels = ClassCollection::missNotifGlobalHolder.missNotifSetupsByLevels;
    for (size_t level = 0; level < 5; ++level) {
      auto n = Scheduler().Find(ids[level]);
      ASSERT_TRUE(n) << "level " << level;
      EXPECT_EQ(n->state, NotificationState::Scheduled);
      const TimeSpan after = n->content.fireTime - launch;
      if (level == 0) {
        // The delay is drawn in whole hours, so nothing may remain after dividing by an hour. The
        // bounds then allow 3, 4 or 5.
        EXPECT_EQ(after.Ticks() % TimeSpan::kTicksPerHour, 0);
        EXPECT_GE(after.TotalHours(), 3);
        EXPECT_LE(after.TotalHours(), 5);
      } else {
        EXPECT_EQ(after, TimeSpan(0, kLaterHours[level - 1], 0, 0)) << "level " << level;
      }
      // The template is drawn at random, so any one of the level will do, but title and text must
      // come from the same template.
      bool fromItsLevel = false;
      for (const auto& t : levels[level])
        fromItsLevel |= t.title == n->content.title && t.text == n->content.text;
      EXPECT_TRUE(fromItsLevel) << "level " << level << ": " << n->content.title;
      EXPECT_EQ(n->content.intentData, "0");
    }
  }
};

TEST_F(MissYou, TemplateTableHasTheGradedLevels) {
  const MissNotifGlobalHolder holder;
  std::vector<size_t> sizes;
  for (const auto& level : holder.missNotifSetupsByLevels) {
    sizes.push_back(level.size());
    for (const auto& t : level) EXPECT_EQ(t.coinsReward, 0);
  }
  // The last level has a single template. That is why the first-launch test can name the exact
  // title of level 4 despite the random draw.
  EXPECT_THAT(sizes, ::testing::ElementsAre(5, 5, 4, 7, 1));
  EXPECT_EQ(holder.missNotifSetupsByLevels[0][0].title, "Just a friendly reminder");
  EXPECT_EQ(holder.missNotifSetupsByLevels[3][6].text,
            "Get back and set goals that spark fire within you heart, try to share your love and "
            "passion with the world");
  EXPECT_EQ(holder.missNotifSetupsByLevels[4][0].title, "Don't want to bother you");
}

TEST_F(MissYou, FirstLaunchSchedulesFiveAndStoresTheirIdsLevelZeroFirst) {
  // "<absent>" is the fallback for a missing key, which sets a store that was never written apart
  // from one that holds an empty list.
  EXPECT_EQ(StoredIds(), "<absent>");
  const DateTime launch = rt.Now();
  Launch();
  EXPECT_EQ(StoredIds(), "1,2,3,4,5");
  ExpectLevelsInOrder(launch);
  EXPECT_EQ(Scheduler().All().size(), 5u);
  EXPECT_EQ(manager->missNotifications.at(4).titleTxt, "Don't want to bother you");
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[info] Miss notifications indexes: "));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Added new miss notification with id 1"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Added new miss notification with id 5"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] ConfigureMissNotifications - completed"));
}

TEST_F(MissYou, SecondLaunchReplacesEachIdInPlace) {
  Launch();
  rt.Logs();
  // Two hours is less than the earliest level 0 delay of 3 hours, so all five old notifications
  // are still waiting. One already shown would be kept by the withdrawal and would not end as
  // Cancelled.
  rt.SetNow(rt.Now() + TimeSpan(0, 2, 0, 0));
  const DateTime second = rt.Now();
  Launch();
  EXPECT_EQ(StoredIds(), "6,7,8,9,10");
  ExpectLevelsInOrder(second);
  for (int32_t old = 1; old <= 5; ++old)
    EXPECT_EQ(Scheduler().Find(old)->state, NotificationState::Cancelled) << old;
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[info] Miss notifications indexes: 1,2,3,4,5"));
  EXPECT_TRUE(
      AnyLineHas(logs, "[info] Canceled old, and created new miss notification with index 6"));
  // With five stored ids each level has something to replace, so the path that appends a new id
  // must not run.
  EXPECT_FALSE(AnyLineHas(logs, "Added new miss notification"));
}

// Stored lists the app did not write itself are repaired so that slot i is level i again.
TEST_F(MissYou, StoredListsAreRepairedToFiveSlotsInLevelOrder) {
  struct Case {
    std::string stored;
    // Operations the scheduler must have received: each old id is looked up to be cancelled
    // (these were forgotten by the phone, so there is nothing left to cancel).
    std::vector<std::string> cancels;
    bool warns;
  };
  // In the second case the three stored ids are replaced and two more are appended. In the third,
  // the 0 keeps its position, so 13 still belongs to level 2. In the fifth, "abc" is dropped with
  // a warning, which leaves two ids and three to append. An empty piece is dropped without a
  // warning.
  const std::vector<Case> cases = {
      {"", {}, false},
      {"11,12,13", {"status 11", "status 12", "status 13"}, false},  // grows to five
      {"11,0,13", {"status 11", "status 13"}, true},                 // 0 replaced in place
      {"-4,-1,0,12,13", {"status 12", "status 13"}, true},
      {"11,abc,13", {"status 11", "status 13"}, true},  // unreadable piece skipped
      {"11,,13", {"status 11", "status 13"}, false},    // empty piece skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    (void)Scheduler().Apply("forget", {"all"});
    rt.prefs.SetString(MM::strMissYouNotifIndex, c.stored);
    // Clears what the previous case left, so that the operations and warnings read below come from
    // this launch.
    Scheduler().DrainReceived();
    rt.Logs();
    const DateTime launch = rt.Now();
    Launch();
    ExpectLevelsInOrder(launch);
    const auto received = Scheduler().DrainReceived();
    for (const auto& op : c.cancels) EXPECT_THAT(received, ::testing::Contains(op));
    // Zero and negative ids stand for no notification, so no cancel may be sent for them.
    for (const auto& op : received) {
      EXPECT_EQ(op.find("cancel -"), std::string::npos) << op;
      EXPECT_EQ(op.find("cancel 0"), std::string::npos) << op;
    }
    EXPECT_EQ(AnyLineHas(rt.Logs(), "[warn]"), c.warns);
  }
}

TEST_F(MissYou, ListLongerThanFiveIsTrimmedAndTheDroppedAreCancelled) {
  // These take ids 1 to 7 and are due in a day, so the stored list names notifications that are
  // really waiting.
  for (int i = 0; i < 7; ++i)
    Scheduler().Send({"t", "x", rt.Now() + TimeSpan(1, 0, 0, 0), "", "", "", "0"}, "default_id228");
  rt.prefs.SetString(MM::strMissYouNotifIndex, "1,2,3,4,5,6,7");
  const DateTime launch = rt.Now();
  Launch();
  // Five new ids take the first five positions. The old 6 and 7 have no level, so they must be
  // cancelled when they are dropped; otherwise they would still fire with nothing in the list
  // pointing to them.
  EXPECT_EQ(StoredIds(), "8,9,10,11,12");
  ExpectLevelsInOrder(launch);
  for (int32_t old = 1; old <= 7; ++old)
    EXPECT_EQ(Scheduler().Find(old)->state, NotificationState::Cancelled) << old;
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] Stored miss notification ids hold 7 entries"));
  EXPECT_TRUE(AnyLineHas(logs, "[info] Cancelled scheduled notification 7"));
}

// A store brought to a fresh scheduler: the new ids (1, 2, ...) equal stored ones of other
// slots. Each slot takes its own new id, and no new notification is cancelled.
TEST_F(MissYou, StoredIdsEqualToNewOnesOfAFreshSchedulerAreReplacedByPosition) {
  // With "2,1", position 0 swaps 2 for the new id 1, and the list briefly reads "1,1". Looking up
  // the old id 1 by value would then find position 0 and overwrite the new entry, and cancelling
  // it late would withdraw the new notification.
  for (const char* stored : {"2,1", "3,2,1", "5,4,3,2,1"}) {
    SCOPED_TRACE(stored);
    NewPhoneScheduler();
    rt.prefs.SetString(MM::strMissYouNotifIndex, stored);
    const DateTime launch = rt.Now();
    Launch();
    ExpectLevelsInOrder(launch);
    std::set<int32_t> distinct;
    for (int32_t id : Ids()) distinct.insert(id);
    // Five different ids show that no new entry was overwritten by another.
    EXPECT_EQ(distinct.size(), 5u);
  }
}

TEST_F(MissYou, LevelZeroFiresAfterWholeThreeToFiveHoursUnderASeededSource) {
  manager = std::make_unique<NotificationsManager>();
  // The setup has to come first: without it the manager creates nothing and returns -1.
  manager->SetupNotifications();
  std::set<int> hours;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    rt.random.Seed(seed);
    const DateTime launch = rt.Now();
    manager->ConfigureMissNotifications();
    const TimeSpan after = manager->missNotifications.at(0).fireTime - launch;
    ASSERT_EQ(after.Ticks() % TimeSpan::kTicksPerHour, 0) << seed;
    hours.insert(static_cast<int>(after.TotalHours()));
  }
  // Equality demands both that no other delay turns up and that 3, 4 and 5 are each drawn at least
  // once in the 40 seeds.
  EXPECT_EQ(hours, (std::set<int>{3, 4, 5}));

  // The same seed draws the same hours and templates.
  rt.random.Seed(7);
  manager->ConfigureMissNotifications();
  // A copy, because the next call fills the manager's own list again.
  const auto first = manager->missNotifications;
  rt.random.Seed(7);
  manager->ConfigureMissNotifications();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(manager->missNotifications[i].fireTime, first[i].fireTime);
    EXPECT_EQ(manager->missNotifications[i].titleTxt, first[i].titleTxt);
  }
}

TEST_F(MissYou, TaskNotificationsAndDebugControls) {
  NotificationsManager idle;
  // The result -1 is one of the ids that cancelling ignores, so a caller can keep it as "no
  // notification".
  EXPECT_EQ(idle.CreateNotification("a", "b", rt.Now()), -1);  // not set up yet

  Launch();
  const DateTime now = rt.Now();
  const int32_t reminder = manager->CreateNotification(
      "Make this world better!", "It's time to hug your Dad, Bob", now + TimeSpan(0, 5, 0, 0));
  // The launch has used ids 1 to 5. The three buttons below then take 7, 8 and 9 in the order they
  // are pressed.
  EXPECT_EQ(reminder, 6);
  auto n = Scheduler().Find(reminder);
  EXPECT_EQ(n->content.title, "Make this world better!");
  EXPECT_EQ(n->content.intentData, "0");
  EXPECT_EQ(n->content.fireTime, now + TimeSpan(0, 5, 0, 0));

  manager->OnClick_CreateSimpleNotification();
  manager->OnClick_CreateRewardNotification();
  manager->OnClick_CreateLargeIconNotification();
  auto simple = Scheduler().Find(7), reward = Scheduler().Find(8), large = Scheduler().Find(9);
  EXPECT_EQ(simple->content.title, "Great title!");
  EXPECT_EQ(simple->content.text, "Great interesting text..");
  EXPECT_EQ(simple->content.fireTime, now + TimeSpan(0, 0, 0, 3));
  EXPECT_EQ(reward->content.text, "Enter the game NOW and get 200 coins!");
  EXPECT_EQ(reward->content.intentData, "200");
  EXPECT_EQ(reward->content.fireTime, now + TimeSpan(0, 0, 0, 7));
  EXPECT_EQ(large->content.title, "Hello there");
  EXPECT_EQ(large->content.largeIcon, "large_icon_1");
  EXPECT_EQ(large->content.style, "");
  // Without intent data, opening this one takes no part in the reward path, unlike the task
  // reminder with its "0".
  EXPECT_FALSE(large->content.intentData);
  EXPECT_EQ(large->content.fireTime, now + TimeSpan(0, 0, 0, 5));
}

}  // namespace
