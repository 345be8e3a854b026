/*
 * Checks the date arithmetic of ClassCollection against tables of fixed moments, including week,
 * month, year and leap-day boundaries. The functions under test take no current time as an
 * argument, so a TestRuntime has to exist and hold the row's moment before they are called. Most
 * tests move its clock with SetNow for each row, while the notification test fixes it once at
 * construction. Failure messages in the table loops print the row's inputs, since the assertion
 * line is the same for every row.
 */
#include <gtest/gtest.h>

#include "model/ClassCollection.h"
#include "test_runtime.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;
using kinwell::test::TestRuntime;

namespace {

// Weeks run from Sunday to Saturday, so a Sunday midnight already belongs to the new week.
TEST(Calendar, WeekOperationsAtWeekAndYearBoundaries) {
  struct Case {
    DateTime now;
    const char* endOfWeek;
    const char* nextSunday;
    // Days left after today up to Saturday, whatever the hour: Wednesday 18 December gives 3
    // (Thursday, Friday, Saturday), and Saturday gives 0 even at midnight.
    int32_t fullDays;
  };
  // 21 Dec 2024 is a Saturday.
  const Case cases[] = {
      {DateTime(2024, 12, 22, 10, 0, 0), "12/28/2024 23:59:59", "12/29/2024 00:00:00", 6},
      {DateTime(2024, 12, 18, 8, 30, 0), "12/21/2024 23:59:59", "12/22/2024 00:00:00", 3},
      {DateTime(2024, 12, 21, 0, 0, 0), "12/21/2024 23:59:59", "12/22/2024 00:00:00", 0},
      {DateTime(2024, 12, 21, 23, 59, 59), "12/21/2024 23:59:59", "12/22/2024 00:00:00", 0},
      {DateTime(2024, 12, 22, 0, 0, 0), "12/28/2024 23:59:59", "12/29/2024 00:00:00", 6},
      {DateTime(2024, 12, 31, 12, 0, 0), "01/04/2025 23:59:59", "01/05/2025 00:00:00", 4},
      {DateTime(2024, 12, 29, 0, 0, 0), "01/04/2025 23:59:59", "01/05/2025 00:00:00", 6},
      {DateTime(2024, 2, 26, 9, 0, 0), "03/02/2024 23:59:59", "03/03/2024 00:00:00", 5},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    rt.SetNow(c.now);
    const std::string at = c.now.ToStored();
    EXPECT_EQ(ClassCollection::CalculateEndOfThisWeek().ToStored(), c.endOfWeek) << at;
    // This is the midnight that opens the next week, one second after the end checked above.
    EXPECT_EQ(ClassCollection::CalculateLastDayOfThisWeek().ToStored(), c.nextSunday) << at;
    EXPECT_EQ(ClassCollection::FullDaysTillNextWeek(), c.fullDays) << at;
  }
}

TEST(Calendar, TimeTillNextDay) {
  struct Case {
    DateTime now;
    TimeSpan left;
  };
  // Exactly midnight gives zero rather than 24 hours; one second later the full countdown starts
  // at 23:59:59.
  const Case cases[] = {
      {DateTime(2024, 12, 18, 15, 20, 0), TimeSpan(0, 8, 40, 0)},
      {DateTime(2024, 12, 31, 0, 0, 0), TimeSpan(0, 0, 0, 0)},
      {DateTime(2024, 12, 31, 0, 0, 1), TimeSpan(0, 23, 59, 59)},
      {DateTime(2024, 12, 31, 23, 59, 59), TimeSpan(0, 0, 0, 1)},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    rt.SetNow(c.now);
    EXPECT_EQ(ClassCollection::TimeTillNextDay(), c.left) << c.now.ToStored();
  }
}

TEST(Calendar, DaysTillCertainDateCountsCalendarDays) {
  struct Case {
    DateTime now, target;
    int32_t days;
  };
  // Only the dates count, not elapsed hours: 30 December 23:00 to 2 January 00:30 is 49.5 hours
  // but 3 days, and two seconds back across midnight is -1.
  const Case cases[] = {
      {DateTime(2024, 12, 20, 10, 0, 0), DateTime(2025, 1, 5, 0, 0, 0), 16},
      {DateTime(2024, 12, 30, 23, 0, 0), DateTime(2025, 1, 2, 0, 30, 0), 3},
      {DateTime(2024, 12, 20, 10, 0, 0), DateTime(2024, 12, 20, 23, 59, 59), 0},
      {DateTime(2024, 12, 20, 10, 0, 0), DateTime(2024, 12, 20, 1, 0, 0), 0},
      {DateTime(2024, 12, 20, 0, 0, 1), DateTime(2024, 12, 19, 23, 59, 59), -1},
      {DateTime(2024, 2, 28, 12, 0, 0), DateTime(2024, 3, 1, 0, 0, 0), 2},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    rt.SetNow(c.now);
    EXPECT_EQ(ClassCollection::CalculateDaysTillCertainDate(c.target), c.days)
        << c.now.ToStored() << " -> " << c.target.ToStored();
  }
}

TEST(Calendar, NotificationTimeTruncatesToWholeMinutes) {
  const DateTime now(2024, 12, 18, 10, 0, 0);
  struct Case {
    float percent;
    TimeSpan untilExpiration;
    TimeSpan expectedOffset;
  };
  const Case cases[] = {
      // 600 × the float nearest 0.7 is just under 420.
      {70, TimeSpan(0, 10, 0, 0), TimeSpan(0, 0, 419, 0)},
      {100, TimeSpan(0, 10, 0, 0), TimeSpan(0, 0, 600, 0)},
      {0, TimeSpan(0, 10, 0, 0), TimeSpan()},
      {50, TimeSpan(0, 0, 10, 30), TimeSpan(0, 0, 5, 0)},
      // A deadline in the past lands in the past, truncated toward zero.
      {70, -TimeSpan(0, 10, 0, 0), -TimeSpan(0, 0, 419, 0)},
  };
  TestRuntime rt(now);
  for (const auto& c : cases) {
    EXPECT_EQ(ClassCollection::GetNotificationDateTime(c.percent, now + c.untilExpiration),
              now + c.expectedOffset)
        << c.percent << "% of " << c.untilExpiration.ToString();
  }
  // Thousands of years ahead is more minutes than 32 bits hold: the reminder stays ahead,
  // 70 % of the way (some 5582 of the 7975 years left), not wrapped into the past.
  const DateTime farDeadline(9999, 12, 31, 23, 59, 0);
  // Both the minutes left (about 4.19 billion) and 70 % of them (about 2.94 billion) exceed the
  // signed 32-bit maximum of about 2.15 billion.
  const DateTime far = ClassCollection::GetNotificationDateTime(70, farDeadline);
  EXPECT_EQ(far.Year(), 7607);
  EXPECT_LT(far, farDeadline);
  // The clock stands on a whole minute, so adding whole minutes must leave no seconds.
  EXPECT_EQ(far.Second(), 0);
}

// The second argument counts extra multiplications: 2 gives 3 × 3 × 3 = 27, while zero or a
// negative count returns the value unchanged.
TEST(Calendar, SquareItRaisesToTimesPlusOne) {
  EXPECT_FLOAT_EQ(ClassCollection::SquareIt(3, 0), 3);
  EXPECT_FLOAT_EQ(ClassCollection::SquareIt(3, -2), 3);
  EXPECT_FLOAT_EQ(ClassCollection::SquareIt(3, 1), 9);
  EXPECT_FLOAT_EQ(ClassCollection::SquareIt(3, 2), 27);
}

}  // namespace
