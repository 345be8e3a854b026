#include <gtest/gtest.h>

#include "headless_app.h"
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "achievements/device_session.h"
#include "app/desktop_notify.h"
#include "app/session.h"
#include "app/web_api.h"

using kinwell::app::NotificationWatcher;
using kinwell::test::TempDir;
namespace fs = std::filesystem;

namespace {
// A stand-in for notify-send that writes its arguments, one a line, to a file.
std::string FakeNotifier(const TempDir& dir) {
  const std::string path = dir.Sub("notify-send");
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                      << dir.Sub("shown") << "\"\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A stand-in for the desktop's notify-send that prints ids as the service gives them, and one
// for the bus call that takes a notification back.
std::string FakeShower(const TempDir& dir) {
  const std::string path = dir.Sub("show");
  std::ofstream(path) << "#!/bin/sh\necho x >> \"" << dir.Sub("count")
                      << "\"\nexpr 40 + $(wc -l < \"" << dir.Sub("count") << "\")\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}
std::string FakeCloser(const TempDir& dir) {
  const std::string path = dir.Sub("close");
  std::ofstream(path) << "#!/bin/sh\necho \"$*\" >> \"" << dir.Sub("closed") << "\"\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}
}  // namespace

// The miss-you series fires 3 to 5 hours after a launch; a restart keeps what was shown.
TEST(DesktopNotifications, WhatIsDeliveredWhileServingGoesToTheDesktopOnceAndIsKept) {
  TempDir dir;
  auto session = kinwell::test::OpenDevice(dir.Sub("data"), dir.Sub("cloud"));
  session->Launch();
  NotificationWatcher watcher(FakeNotifier(dir));
  watcher.Poll(*session);
  EXPECT_TRUE(watcher.Sent().empty());

  session->Virtual()->Advance(kinwell::engine::TimeSpan::FromHours(6));
  watcher.Poll(*session);
  ASSERT_EQ(watcher.Sent().size(), 1u);
  EXPECT_EQ(watcher.Sent()[0].title, "How are you doing?");
  watcher.Poll(*session);
  EXPECT_EQ(watcher.Sent().size(), 1u) << "shown once";
  watcher.WaitForChildren();
  EXPECT_EQ(kinwell::test::ReadFile(dir.Sub("shown")),
            "--app-name=Kinwell\n--print-id\n--\nHow are you doing?\n"
            "It's important to share your emotions and feelings with people you love\n");

  // The launch reschedules the series: what was shown stays in the list.
  session->Quit();
  session->Launch();
  watcher.Poll(*session);
  const auto list = kinwell::app::NotificationList(*session);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0]["title"], "How are you doing?");
  EXPECT_EQ(watcher.Sent().size(), 1u);
}

TEST(DesktopNotifications, WithoutACommandNothingIsShownButDeliveriesAreStillNoticed) {
  TempDir dir;
  auto session = kinwell::test::OpenDevice(dir.Sub("data"), dir.Sub("cloud"));
  session->Launch();
  NotificationWatcher watcher("");
  watcher.Poll(*session);
  session->Virtual()->Advance(kinwell::engine::TimeSpan::FromHours(6));
  watcher.Poll(*session);
  // Sent counts deliveries noticed, whether or not a command was there to show them.
  EXPECT_EQ(watcher.Sent().size(), 1u);
  EXPECT_FALSE(fs::exists(dir.Sub("shown")));
}

TEST(DesktopNotifications, CommandsAreLookedUpOnThePath) {
  EXPECT_TRUE(kinwell::app::CommandAvailable("sh"));
  EXPECT_FALSE(kinwell::app::CommandAvailable("kinwell-no-such-command"));
  EXPECT_FALSE(kinwell::app::CommandAvailable("/nonexistent/notify-send"));
}

// A reminder shown on the desktop goes from there too once its task is done, by the id the
// desktop gave it; the failure notice that never fired is not shown at all.
TEST(DesktopNotifications, AReminderWhoseTaskIsDoneIsTakenBackFromTheDesktop) {
  kinwell::test::HeadlessDir dir;
  auto opts = kinwell::test::HeadlessOptions(dir);
  opts.clockStart = kinwell::engine::DateTime(2025, 1, 8, 6, 0, 0);
  kinwell::app::Session session(opts);
  NotificationWatcher watcher(FakeShower(dir), FakeCloser(dir));
  auto run = kinwell::test::RunLines(session,
                                     "launch\n"
                                     "call UI_Manager.OnClick_OpenCreateTaskPanel\n"
                                     "advance 0.5\n"
                                     "tap UI_HugPersonItem#0.cardButton\n"
                                     "slide UI_CreateTask.chosenDateSliderManager 0\n"
                                     "call UI_CreateTask.OnClick_CreateTask\n"
                                     "advance 1\n");
  ASSERT_EQ(run.status, 0) << run.out;
  watcher.Poll(session);
  run = kinwell::test::RunLines(session, "clock 2025-01-08 20:00:00\nadvance 1\n");
  watcher.Poll(session);
  // The miss-you series of the morning's launch came too; the desktop numbered them in order.
  const auto& sent = watcher.Sent();
  const auto reminder = std::find_if(
      sent.begin(), sent.end(), [](const auto& d) { return d.title == "Make this world better!"; });
  ASSERT_NE(reminder, sent.end());
  const int64_t reminderId = reminder->id;
  const int desktopId = 41 + static_cast<int>(reminder - sent.begin());
  watcher.WaitForChildren();
  watcher.Poll(session);
  EXPECT_TRUE(watcher.Closed().empty()) << "still in the shade";

  std::string taps;
  for (int i = 0; i < 5; ++i) taps += "tap TaskListViewItem#0.addProgressButton\n";
  run = kinwell::test::RunLines(session, taps + "advance 1\n");
  ASSERT_EQ(run.status, 0) << run.out;
  watcher.Poll(session);
  ASSERT_EQ(watcher.Closed(), std::vector<int64_t>{reminderId});
  watcher.WaitForChildren();
  EXPECT_EQ(kinwell::test::ReadFile(dir.Sub("closed")),
            "--user call org.freedesktop.Notifications /org/freedesktop/Notifications "
            "org.freedesktop.Notifications CloseNotification u " +
                std::to_string(desktopId) + "\n");
  watcher.Poll(session);
  EXPECT_EQ(watcher.Closed().size(), 1u) << "taken back once";
}
