/*
 * Gives two small value types over a 64-bit tick count: a length of time and a point in time.
 * Subtracting two points gives a span, and adding a span to a point gives a new point, so the Add
 * methods build a span first and leave the original value alone. Clock fields come straight from
 * the ticks by division, while year, month and day need the calendar conversion in time.cpp. No
 * time zone or clock change is known here, so a day is exactly 24 hours.
 */
#pragma once
// Naive local wall-clock time in 100-ns ticks from 0001-01-01 00:00:00.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinwell::engine {

class TimeSpan {
 public:
  // The constants are 64-bit so that products with int operands are too; one day is
  // 864,000,000,000 ticks, far beyond 32 bits.
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
  // Parts may exceed their usual range and are summed: 25 hours is the same span as 1 day and 1
  // hour.
  constexpr TimeSpan(int days, int hours, int minutes, int seconds)
      : ticks_(days * kTicksPerDay + hours * kTicksPerHour + minutes * kTicksPerMinute +
               seconds * kTicksPerSecond) {}
  static TimeSpan FromDays(double d);
  static TimeSpan FromHours(double h);
  static TimeSpan FromMinutes(double m);
  static TimeSpan FromSeconds(double s);

  constexpr int64_t Ticks() const { return ticks_; }
  // Components truncate toward zero, as do the totals' integer casts callers make.
  constexpr int Days() const { return static_cast<int>(ticks_ / kTicksPerDay); }
  // What is left after whole days, not the full length: a span of 36 hours has Days() 1 and
  // Hours() 12, while TotalHours() is 36. Negative spans give negative parts, so -90 minutes is
  // Hours() -1 and Minutes() -30.
  constexpr int Hours() const { return static_cast<int>((ticks_ / kTicksPerHour) % 24); }
  constexpr int Minutes() const { return static_cast<int>((ticks_ / kTicksPerMinute) % 60); }
  constexpr int Seconds() const { return static_cast<int>((ticks_ / kTicksPerSecond) % 60); }
  double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }
  double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }

  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
  // Compares ticks, so 60 seconds equals 1 minute however each was built.
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "d.hh:mm:ss" (days omitted when 0), as a log line shows a span.
  std::string ToString() const;

 private:
  int64_t ticks_ = 0;
};

class DateTime {
 public:
  constexpr DateTime() = default;
  constexpr explicit DateTime(int64_t ticks) : ticks_(ticks) {}
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static bool IsValid(int year, int month, int day, int hour, int minute, int second);
  static int DaysInMonth(int year, int month);

  constexpr int64_t Ticks() const { return ticks_; }
  int Year() const;
  int Month() const;
  int Day() const;
  // Tick 0 is a midnight, so the clock fields need no calendar conversion.
  int Hour() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerHour) % 24); }
  int Minute() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerMinute) % 60); }
  int Second() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerSecond) % 60); }
  // Sunday = 0 ... Saturday = 6.
  int DayOfWeek() const;
  // Midnight starting this day.
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::kTicksPerDay); }
  // Keeps fractions of a second, unlike Hour(), Minute() and Second().
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::kTicksPerDay); }

  // Fractions are allowed and rounded to the nearest tick: 0.5 moves the time by 12 hours, a
  // negative number moves it back.
  DateTime AddDays(double days) const { return *this + TimeSpan::FromDays(days); }
  DateTime AddHours(double hours) const { return *this + TimeSpan::FromHours(hours); }
  DateTime AddMinutes(double minutes) const { return *this + TimeSpan::FromMinutes(minutes); }
  DateTime AddSeconds(double seconds) const { return *this + TimeSpan::FromSeconds(seconds); }

  DateTime operator+(TimeSpan s) const { return DateTime(ticks_ + s.Ticks()); }
  DateTime operator-(TimeSpan s) const { return DateTime(ticks_ - s.Ticks()); }
  // Negative when `o` is the later time.
  TimeSpan operator-(DateTime o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr auto operator<=>(const DateTime&) const = default;

  // The stored form "MM/dd/yyyy HH:mm:ss"; fractions of a second are dropped.
  std::string ToStored() const;
  // Strict: anything not exactly in the stored form (or an impossible date) is no date.
  static std::optional<DateTime> ParseStored(std::string_view text);
  // The device's default form for log lines: "yyyy-MM-dd HH:mm:ss".
  std::string ToLogString() const;

 private:
  // A default DateTime is 0001-01-01 00:00:00; there is no separate unset state, which is why
  // ParseStored returns an optional.
  int64_t ticks_ = 0;
};

}  // namespace kinwell::engine
