/*
 * Follows a notification from the session's scheduler through NotificationWatcher to an outside
 * command. The virtual clock is moved forward until something is due, Poll picks up what was
 * delivered, and a small shell script in place of the real notifier records its arguments for
 * comparison. WaitForChildren must come before that record is read, since the command runs as its
 * own process.
 */
#include <gtest/gtest.h>

#include "temp_dir.h"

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
  // The script appends, so a second run would add lines and break the exact comparison in the test
  // that reads this file.
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                      << dir.Sub("shown") << "\"\n";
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

  // Six hours passes the whole 3 to 5 hour window, so one notification is due wherever in it the
  // time fell.
  session->Virtual()->Advance(kinwell::engine::TimeSpan::FromHours(6));
  watcher.Poll(*session);
  ASSERT_EQ(watcher.Sent().size(), 1u);
  EXPECT_EQ(watcher.Sent()[0].title, "How are you doing?");
  watcher.Poll(*session);
  EXPECT_EQ(watcher.Sent().size(), 1u) << "shown once";
  watcher.WaitForChildren();
  // The "--" ends the options, so a title that starts with a dash is still taken as text.
  EXPECT_EQ(kinwell::test::ReadFile(dir.Sub("shown")),
            "--app-name=Kinwell\n--\nHow are you doing?\n"
            "It's important to share your emotions and feelings with people you love\n");

  // The launch reschedules the series: what was shown stays in the list.
  session->Quit();
  session->Launch();
  watcher.Poll(*session);
  const auto list = kinwell::app::NotificationList(*session);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0]["title"], "How are you doing?");
  // The same watcher is used across the restart and must not send the old delivery again.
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
