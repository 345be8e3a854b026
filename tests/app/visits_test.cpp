/*
 * Checks visit tracking on hand-made times: the parser of lengths, when a return counts as a new
 * start, what a step reports as due, and when a page counts as gone because its feed stayed
 * closed. No test sleeps or reads a clock; the moment is passed into the calls, so results depend
 * only on their order and times. Visits is told of the launch first, then of pages shown and
 * hidden or of steps.
 */
#include <gtest/gtest.h>

#include "app/visits.h"

namespace {
using kinwell::app::PageFeeds;
using kinwell::app::ParseDuration;
using kinwell::app::Visits;
using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;

const DateTime kMonday(2025, 1, 6, 10, 0, 0);
DateTime At(int minutes) { return kMonday + TimeSpan::FromMinutes(minutes); }

TEST(VisitsDuration, ParsesUnitsAndRefusesTheRest) {
  EXPECT_EQ(ParseDuration("0"), TimeSpan());
  EXPECT_EQ(ParseDuration("30m"), TimeSpan::FromMinutes(30));
  EXPECT_EQ(ParseDuration("2h"), TimeSpan::FromHours(2));
  EXPECT_EQ(ParseDuration("90s"), TimeSpan::FromSeconds(90));
  EXPECT_EQ(ParseDuration("1d"), TimeSpan::FromDays(1));
  // A bare "0" passes above, but "30" without its unit does not. The last entry has a known unit
  // and fails for its size.
  for (const char* bad : {"", "30", "m", "-5m", "1.5h", "3w", "30 m", "99999999999d"})
    EXPECT_FALSE(ParseDuration(bad)) << bad;
}

TEST(Visits, AReturnAfterTheGapIsANewStartAndAShorterOneIsNot) {
  Visits v(TimeSpan::FromMinutes(30));
  v.Launched(At(0));
  EXPECT_FALSE(v.Show("a", At(5)));  // the first page, soon after the launch
  EXPECT_TRUE(v.Hide("a", At(10)));  // the visit ends: the series moves
  // Away from minute 10 to 39 is 29 minutes, one short of the gap.
  EXPECT_FALSE(v.Show("a", At(39)));
  EXPECT_TRUE(v.Hide("a", At(40)));
  // Away from 40 to 70 is exactly the gap, which already counts; the value returned is the time
  // away.
  EXPECT_EQ(v.Show("a", At(70)), TimeSpan::FromMinutes(30));
}

TEST(Visits, TwoPagesAreOnePerson) {
  Visits v(TimeSpan::FromMinutes(30));
  v.Launched(At(0));
  v.Show("a", At(1));
  EXPECT_FALSE(v.Show("b", At(2)));
  EXPECT_FALSE(v.Hide("a", At(3)));  // b still looks
  // Page a was hidden for 197 minutes, but b was never hidden, so the person never left.
  EXPECT_FALSE(v.Show("a", At(200)));
  EXPECT_FALSE(v.Hide("x", At(201)));  // a page never seen changes nothing
}

TEST(Visits, AClockJumpWhileVisibleIsTimeAwayAndMidnightIsANewDay) {
  Visits v(TimeSpan::FromMinutes(30));
  v.Launched(DateTime(2025, 1, 6, 23, 50, 0));
  v.Show("a", DateTime(2025, 1, 6, 23, 50, 0));
  auto due = v.Step(DateTime(2025, 1, 6, 23, 59, 0));
  EXPECT_FALSE(due.restart || due.newDay || due.moveSeries);
  due = v.Step(DateTime(2025, 1, 7, 0, 1, 0));
  EXPECT_TRUE(due.newDay);
  EXPECT_FALSE(due.restart);
  v.DayDone(DateTime(2025, 1, 7, 0, 1, 0));
  EXPECT_FALSE(v.Step(DateTime(2025, 1, 7, 0, 2, 0)).newDay);  // once a day
  // The series is moved well before its first notification could come.
  due = v.Step(DateTime(2025, 1, 7, 0, 2, 0) + TimeSpan::FromMinutes(29));
  EXPECT_FALSE(due.moveSeries);
  // Steps ten minutes apart stay under the gap, so these two hours count as looking, not as time
  // away.
  for (int m = 30; m <= 120; m += 10)
    due = v.Step(DateTime(2025, 1, 7, 0, 2, 0) + TimeSpan::FromMinutes(m));
  EXPECT_TRUE(due.moveSeries);
  // The last step was at 02:02 the day before, so 31 hours 58 minutes were missed.
  due = v.Step(DateTime(2025, 1, 8, 10, 0, 0));
  ASSERT_TRUE(due.restart);
  EXPECT_GT(*due.restart, TimeSpan::FromDays(1));
}

TEST(Visits, OffDoesNothing) {
  Visits v(TimeSpan{});
  v.Launched(At(0));
  EXPECT_FALSE(v.Show("a", At(100)));
  EXPECT_FALSE(v.Hide("a", At(101)));
  v.Show("a", At(102));
  const auto due = v.Step(At(5000));
  EXPECT_FALSE(due.restart || due.newDay || due.moveSeries);
}

TEST(PageFeeds, APageWhoseFeedStaysClosedIsGoneOnce) {
  PageFeeds feeds;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  feeds.Feed("poll", true, t0);
  feeds.Feed("poll", false, t0);
  feeds.Feed("stream", true, t0);  // a stream that stays connected
  EXPECT_TRUE(feeds.TakeGone(t0 + PageFeeds::kGrace).empty());
  feeds.Feed("poll", true, t0 + std::chrono::seconds(20));  // the next poll
  feeds.Feed("poll", false, t0 + std::chrono::seconds(40));
  // Reopening at 20 s cancelled the first closing. Closed again at 40 s, the page has been closed
  // for 50 s here and for 61 s at the next call.
  EXPECT_TRUE(feeds.TakeGone(t0 + std::chrono::seconds(90)).empty());
  const auto gone = feeds.TakeGone(t0 + std::chrono::seconds(101));
  EXPECT_EQ(gone, std::vector<std::string>{"poll"});
  EXPECT_TRUE(feeds.TakeGone(t0 + std::chrono::hours(1)).empty());  // the stream is still there
  feeds.Feed("stream", false, t0 + std::chrono::hours(1));
  EXPECT_EQ(feeds.TakeGone(t0 + std::chrono::hours(2)), std::vector<std::string>{"stream"});
}

TEST(PageFeeds, StaysBoundedWhateverIdsComeIn) {
  PageFeeds feeds;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  for (size_t i = 0; i < 3 * PageFeeds::kMaxPages; ++i) {
    feeds.Feed("p" + std::to_string(i), true, t0);
    feeds.Feed("p" + std::to_string(i), false, t0);
  }
  EXPECT_EQ(feeds.TakeGone(t0 + std::chrono::hours(1)).size(), PageFeeds::kMaxPages);
}

}  // namespace
