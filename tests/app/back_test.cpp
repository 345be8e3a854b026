// The browser's Back in the app (GoBack): what it closes, and that it leaves the main screen
// as it is.
#include <gtest/gtest.h>

#include "app/web_api.h"
#include "ui/UI_ProfilePage.h"
#include "ui/WeekPanels.h"

#include "headless_app.h"

namespace {
using kinwell::app::BackResult;
using kinwell::app::GoBack;
using kinwell::app::Session;
using kinwell::test::Controller;
using kinwell::test::HeadlessDir;
using kinwell::test::HeadlessOptions;
using kinwell::test::RunLines;

BackResult Back(Session& s) {
  BackResult r;
  s.Act("back", [&] { r = GoBack(*s.Scene(), std::nullopt); });
  return r;
}

TEST(GoBack, ClosesWhatIsOnTopAndNothingOnTheMainScreen) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  // Past the intro: a user of a week.
  ASSERT_EQ(RunLines(s,
                     "pref-set FirstLaunchDate text \"01/05/2025 10:00:00\"\n"
                     "pref-set WeekEndDate text \"01/11/2025 23:59:59\"\n"
                     "pref-set CurrentWeekStarsExperience int 30\n"
                     "pref-set CurrentGlobalExperience int 95\n"
                     "launch\nadvance 2\n")
                .status,
            0);

  // The main screen: nothing to close, and nothing is tapped (the main button would open the
  // privacy panel).
  BackResult r = Back(s);
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(r.refused, "");
  RunLines(s, "advance 1\n");
  EXPECT_EQ(RunLines(s, "get UI_Manager.GDRP_Panel\n").out.find("active=1"), std::string::npos);

  // The profile page has no close control of its own: the main button, in its back look.
  const auto opened = RunLines(s, "call UI_ProfilePage.OnClick_OpenProfilePage\n");
  ASSERT_EQ(opened.status, 0) << opened.out;
  auto* profile = Controller<UI_ProfilePage>(s, "UI_ProfilePage");
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(profile->pageOpen);
  // While it slides in, the tap is refused as one a person could not make: the page asks again.
  RunLines(s, "advance 0.1\n");
  r = Back(s);
  EXPECT_FALSE(r.closed);
  EXPECT_TRUE(r.unreachable) << r.refused;
  RunLines(s, "advance 1\n");
  r = Back(s);
  EXPECT_TRUE(r.closed) << r.refused;
  EXPECT_FALSE(profile->pageOpen);
  RunLines(s, "advance 1\n");

  // The popup while it counts: Back runs the count to its end; the next Back closes it.
  RunLines(s, "call LevelProgress.OnTaskCompleted 10\nadvance 0.7\n");
  auto* popup = Controller<ExpGainPanel>(s, "ExpGainPanel");
  ASSERT_NE(popup, nullptr);
  ASSERT_FALSE(popup->buttonOkay->active);
  r = Back(s);
  EXPECT_TRUE(r.closed) << r.refused;
  EXPECT_TRUE(popup->buttonOkay->active);
  EXPECT_FALSE(popup->closing);
  RunLines(s, "advance 0.5\n");
  r = Back(s);
  EXPECT_TRUE(r.closed) << r.refused;
  EXPECT_TRUE(popup->closing);
  RunLines(s, "advance 1\n");
  EXPECT_EQ(Controller<ExpGainPanel>(s, "ExpGainPanel"), nullptr);

  // The choice sheet, by its own "Not now"; then the main screen again.
  RunLines(s, "call UI_Manager.OnClick_OpenSubchoiceCreateTask\nadvance 1\n");
  r = Back(s);
  EXPECT_TRUE(r.closed) << r.refused;
  RunLines(s, "advance 1\n");
  r = Back(s);
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(r.refused, "");
}

// The intro's pages have nothing to close, and the main button there is the menu's: Back
// taps nothing (the page then leaves).
TEST(GoBack, TheIntroHasNothingToClose) {
  HeadlessDir dir;
  Session s(HeadlessOptions(dir));
  ASSERT_EQ(RunLines(s, "launch\nadvance 2\n").status, 0);
  const BackResult r = Back(s);
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(r.refused, "");
  RunLines(s, "advance 1\n");
  EXPECT_EQ(RunLines(s, "get UI_Manager.GDRP_Panel\n").out.find("active=1"), std::string::npos);
}

}  // namespace
