/*
 * Converts between calendar dates and a tick count whose zero is 0001-01-01 00:00:00, and writes
 * and reads the text forms built on it. DaysFromCivil and CivilFromDays are inverses: the
 * constructor goes through the first, while the date accessors and formatters go through the
 * second. ParseStored checks shape, then ranges, and then uses the constructor, so text written by
 * ToStored for years 1 to 9999 reads back to the same second.
 */
#include "engine/time.h"

#include <cmath>
#include <fmt/format.h>

namespace kinwell::engine {
namespace {

// Days from 0001-01-01 for a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of a year. 0001-01-01 becomes year 0 with doy 306, and 306 - 719468 +
  // 719162 gives day 0.
  y -= m <= 2;
  // Subtracting 399 turns truncating division into flooring for negative years, which keeps yoe
  // within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 719162;  // shift the 1970 epoch to year 1
}

struct Civil {
  int y, m, d;
};

// Inverse of DaysFromCivil: day 0 gives z = 306, mp = 10, d = 1, m = 1 and y = 1.
Civil CivilFromDays(int64_t days) {
  int64_t z = days - 719162 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, doe 146096, the
  // final term makes this 145999 / 365 = 399; without it the result would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

int64_t RoundTicks(double ticks) { return static_cast<int64_t>(std::llround(ticks)); }

}  // namespace

TimeSpan TimeSpan::FromDays(double d) { return TimeSpan(RoundTicks(d * kTicksPerDay)); }
TimeSpan TimeSpan::FromHours(double h) { return TimeSpan(RoundTicks(h * kTicksPerHour)); }
TimeSpan TimeSpan::FromMinutes(double m) { return TimeSpan(RoundTicks(m * kTicksPerMinute)); }
TimeSpan TimeSpan::FromSeconds(double s) { return TimeSpan(RoundTicks(s * kTicksPerSecond)); }

std::string TimeSpan::ToString() const {
  const bool neg = ticks_ < 0;
  // Formats the magnitude and adds one sign in front, since each component of a negative span
  // would otherwise carry its own minus: -90 seconds gives "-00:01:30".
  const TimeSpan a(neg ? -ticks_ : ticks_);
  std::string body =
      a.Days() != 0
          ? fmt::format("{}.{:02}:{:02}:{:02}", a.Days(), a.Hours(), a.Minutes(), a.Seconds())
          : fmt::format("{:02}:{:02}:{:02}", a.Hours(), a.Minutes(), a.Seconds());
  return neg ? "-" + body : body;
}

bool DateTime::IsValid(int year, int month, int day, int hour, int minute, int second) {
  // The month has to be checked before DaysInMonth, which uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Fields are not checked here. An hour of 24 simply carries into the next midnight, so outside
// input needs IsValid first.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : ticks_(DaysFromCivil(year, month, day) * TimeSpan::kTicksPerDay +
             hour * TimeSpan::kTicksPerHour + minute * TimeSpan::kTicksPerMinute +
             second * TimeSpan::kTicksPerSecond) {}

int DateTime::Year() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).y; }
int DateTime::Month() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).m; }
int DateTime::Day() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).d; }

int DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<int>((ticks_ / TimeSpan::kTicksPerDay + 1) % 7);
}

std::string DateTime::ToStored() const {
  const Civil c = CivilFromDays(ticks_ / TimeSpan::kTicksPerDay);
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", c.m, c.d, c.y, Hour(), Minute(),
                     Second());
}

std::string DateTime::ToLogString() const {
  const Civil c = CivilFromDays(ticks_ / TimeSpan::kTicksPerDay);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.y, c.m, c.d, Hour(), Minute(),
                     Second());
}

std::optional<DateTime> DateTime::ParseStored(std::string_view t) {
  // MM/dd/yyyy HH:mm:ss : 19 characters, digits and separators at fixed places.
  if (t.size() != 19) return std::nullopt;
  // A '0' stands for any digit; other characters must match exactly.
  static constexpr std::string_view kShape = "00/00/0000 00:00:00";
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = t[i] >= '0' && t[i] <= '9';
    if (kShape[i] == '0' ? !digit : t[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const int mo = num(0, 2), d = num(3, 2), y = num(6, 4), h = num(11, 2), mi = num(14, 2),
            s = num(17, 2);
  // The shape alone would let "02/30/2024 00:00:00" through; the range check refuses it because
  // that month has 29 days.
  if (!IsValid(y, mo, d, h, mi, s)) return std::nullopt;
  return DateTime(y, mo, d, h, mi, s);
}

}  // namespace kinwell::engine
