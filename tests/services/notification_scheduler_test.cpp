#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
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
  ASSERT_TRUE(S().Apply("forget", {"all"}).ok());
  RestartScheduler();
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 3);
}

TEST_F(Scheduler, AnActionWritesTheFileOnceWhenItEnds) {
  // What another reader of the file sees: only what was committed.
  auto onDisk = [&] {
    sqlite3* db = nullptr;
    std::string seen;
    if (sqlite3_open_v2(S().FilePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
      sqlite3_exec(
          db,
          "SELECT (SELECT value FROM meta WHERE key = 'nextId') || ' ' || "
          "(SELECT count(*) FROM notifications)",
          [](void* out, int, char** cols, char**) {
            *static_cast<std::string*>(out) = cols[0] ? cols[0] : "";
            return 0;
          },
          &seen, nullptr);
    sqlite3_close(db);
    return seen;
  };
  SendIn(TimeSpan(0, 1, 0, 0));  // outside an action: written at once
  EXPECT_EQ(onDisk(), "2 1");
  {
    kinwell::engine::PrefsAction outer(nullptr);
    {
      kinwell::engine::PrefsAction inner(nullptr);
      for (int i = 0; i < 5; ++i) S().Cancel(SendIn(TimeSpan(0, 2, 0, 0)));
    }
    EXPECT_EQ(onDisk(), "2 1");       // an inner action's end is not the action's end
    EXPECT_EQ(S().All().size(), 6u);  // what is read includes the action's own changes
  }
  EXPECT_EQ(onDisk(), "7 6");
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
  auto opened = S().OpenFrom("latest");
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "no notification has been delivered");

  rt.SetNow(rt.Now() + TimeSpan(0, 1, 30, 0));
  S().DeliverDue();  // B
  rt.SetNow(rt.Now() + TimeSpan(0, 1, 0, 0));
  S().DeliverDue();  // A, delivered last although issued first

  opened = S().OpenFrom(std::to_string(c));
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "notification 3 is scheduled, not delivered");
  opened = S().OpenFrom("77");
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "no notification 77");
  EXPECT_FALSE(S().OpenFrom("x1").ok());

  ASSERT_TRUE(S().OpenFrom("latest").ok());
  S().OnLaunch();
  EXPECT_EQ(S().LastNotificationIntent()->id, a);
  S().OnQuit();
  S().OnLaunch();
  EXPECT_FALSE(S().LastNotificationIntent());  // a plain launch

  ASSERT_TRUE(S().OpenFrom(std::to_string(b)).ok());
  S().OnLaunch();
  EXPECT_EQ(S().LastNotificationIntent()->content.title, "B");
}

TEST_F(Scheduler, OutcomeSettings) {
  ASSERT_TRUE(S().Apply("available", {"off"}).ok());
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), -1);
  EXPECT_EQ(S().Status(1), NotificationStatus::Unavailable);
  ASSERT_TRUE(S().Apply("available", {"on"}).ok());
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 1);
  auto applied = S().Apply("available", {"maybe"});
  EXPECT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(), "expected available on|off");
  EXPECT_FALSE(S().Apply("forget", {}).ok());
  EXPECT_FALSE(S().Apply("colour", {"red"}).ok());
  EXPECT_EQ(S().SettingsHelp().size(), 2u);
}

TEST_F(Scheduler, DamagedFileIsKeptAsideAndTheSchedulerStartsEmpty) {
  // The file itself, and the file of earlier versions when it is taken over.
  for (const char* name : {"notifications.db", "notifications.json"}) {
    SCOPED_TRACE(name);
    const std::string path = DataDir() + "/" + name;
    NewPhoneScheduler();
    SendIn(TimeSpan(0, 1, 0, 0));
    rt.Logs();
    RestartScheduler([&] {
      std::ofstream(path) << "{ not json, not a database";
      std::filesystem::remove(path + "-wal");  // else the log still holds the latest pages
    });
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    if (std::string(name) == "notifications.db") {
      EXPECT_TRUE(S().All().empty());
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_EQ(S().All().size(), 1u);  // the current file is kept
    }
    EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] notifications: "));
    EXPECT_GT(SendIn(TimeSpan(0, 1, 0, 0)), 0);  // and it works on
  }
}

// notifications_v1.json is what the version that kept a JSON file left after a launch, a
// delivery and a second launch: one delivered, four cancelled, five scheduled, ids up to 10.
TEST_F(Scheduler, TheJsonFileOfEarlierVersionsIsTakenOverOnce) {
  const std::string json = DataDir() + "/notifications.json";
  auto putOldFile = [&] {
    std::filesystem::copy_file(KINWELL_SOURCE_DIR "/tests/services/notifications_v1.json", json,
                               std::filesystem::copy_options::overwrite_existing);
  };
  auto states = [&] {
    std::string out;
    for (const auto& n : S().All())
      out += std::to_string(n.id) + kinwell::services::StateName(n.state)[0] + " ";
    return out;
  };
  RestartScheduler(putOldFile);
  EXPECT_FALSE(std::filesystem::exists(json));
  EXPECT_EQ(states(), "1d 2c 3c 4c 5c 6s 7s 8s 9s 10s ");
  const auto first = S().Find(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->content.title, "How are you doing?");
  EXPECT_EQ(first->content.fireTime.ToStored(), "01/06/2025 14:00:00");
  EXPECT_EQ(first->content.intentData, std::optional<std::string>("0"));
  EXPECT_EQ(first->content.smallIcon, "small_icon_1");
  EXPECT_EQ(first->content.style, "BigText");
  EXPECT_EQ(first->deliveredOrder, 1);
  ASSERT_EQ(S().Channels().size(), 1u);
  EXPECT_EQ(S().Channels()[0].name, "default channel");
  EXPECT_TRUE(S().DrainReceived().empty());  // taking over is no operation of the app
  EXPECT_EQ(SendIn(TimeSpan(0, 1, 0, 0)), 11);
  S().Cancel(6);

  // A run stopped after the copy was committed and before the old file went away: the old
  // file does not overwrite what happened since.
  RestartScheduler(putOldFile);
  EXPECT_FALSE(std::filesystem::exists(json));
  EXPECT_EQ(states(), "1d 2c 3c 4c 5c 6c 7s 8s 9s 10s 11s ");
  rt.SetNow(DateTime(2025, 1, 11, 0, 0, 0));
  ASSERT_EQ(S().Delivered().size(), 6u);
  EXPECT_EQ(S().Delivered().back().deliveredOrder, 6);  // the count went on from the file's
}

}  // namespace
