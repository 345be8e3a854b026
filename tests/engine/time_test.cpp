/*
 * Pins down the stored date format, the calendar arithmetic and the parts of a time span. ToStored
 * and ParseStored must be exact inverses for valid dates, and the parser returns an empty optional
 * for other text.
 */
#include <gtest/gtest.h>

#include "engine/time.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;

TEST(DateTime, StoredFormatRoundTripsAndPadsFields) {
  const DateTime t(2024, 12, 21, 9, 5, 3);
  EXPECT_EQ(t.ToStored(), "12/21/2024 09:05:03");
  auto back = DateTime::ParseStored("12/21/2024 09:05:03");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);
  // The year is padded to four digits, and a time left out means midnight.
  EXPECT_EQ(DateTime(1, 1, 1).ToStored(), "01/01/0001 00:00:00");
}

TEST(DateTime, StrictParserRefusesAnythingElse) {
  // The last two entries would pass a lenient number parser that takes a sign or stops at the
  // first non-digit.
  for (const char* bad : {"none", "", "12/21/2024", "12/21/2024 9:05:03", "1/21/2024 09:05:03",
                          "12/21/2024 09:05:03 ", " 12/21/2024 09:05:03", "12-21-2024 09:05:03",
                          "13/01/2024 00:00:00", "02/30/2024 00:00:00", "02/29/2023 00:00:00",
                          "12/21/2024 24:00:00", "12/21/2024 23:60:00", "12/21/0000 00:00:00",
                          "+2/21/2024 09:05:03", "12/21/2024 09:05:0x"}) {
    EXPECT_FALSE(DateTime::ParseStored(bad).has_value()) << bad;
  }
  // A leap day and the last second of a day, the valid neighbours of entries refused above.
  EXPECT_TRUE(DateTime::ParseStored("02/29/2024 23:59:59").has_value());
}

TEST(DateTime, CalendarFieldsAndDayOfWeek) {
  const DateTime t(2024, 12, 21, 23, 59, 59);  // a Saturday
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 12);
  EXPECT_EQ(t.Day(), 21);
  // Sunday is 0, so one second past Saturday wraps from 6 to 0.
  EXPECT_EQ(t.DayOfWeek(), 6);
  EXPECT_EQ(t.AddSeconds(1).DayOfWeek(), 0);
  EXPECT_EQ(t.AddSeconds(1).ToStored(), "12/22/2024 00:00:00");
  EXPECT_EQ(DateTime(2025, 1, 1).DayOfWeek(), 3);
  // 2000 is a leap year because it divides by 400.
  EXPECT_EQ(DateTime(2000, 2, 29).AddDays(1).ToStored(), "03/01/2000 00:00:00");
  EXPECT_EQ(t.Date().ToStored(), "12/21/2024 00:00:00");
}

TEST(TimeSpan, ComponentsTruncateTowardZero) {
  const TimeSpan s = DateTime(2024, 1, 3, 1, 30) - DateTime(2024, 1, 1, 0, 0);
  EXPECT_EQ(s.Days(), 2);
  EXPECT_EQ(s.Hours(), 1);
  EXPECT_EQ(s.Minutes(), 30);
  EXPECT_DOUBLE_EQ(s.TotalHours(), 49.5);
  const TimeSpan neg = -s;
  // Rounding down would give -3 days for -49.5 hours.
  EXPECT_EQ(neg.Days(), -2);
  EXPECT_EQ(neg.Hours(), -1);
  EXPECT_EQ(neg.ToString(), "-2.01:30:00");
}
