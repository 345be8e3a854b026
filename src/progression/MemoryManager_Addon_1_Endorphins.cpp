/*
 * Keeps the endorphins meter entirely in Prefs, with no state of its own, so each operation reads
 * the current values, computes and writes back. AddEndorphins moves the amount and lifts the cap
 * when the amount passes it; the new-day and week-end steps pull the cap back towards the amount,
 * down to the basic cap at the lowest. Two decay routines, one following a curve and one linear,
 * share a single last-decrease time, so minutes used up by one are not counted by the other.
 * Reading a date can also write it, which makes the order of date reads matter.
 */
#include "progression/MemoryManager_Addon_1_Endorphins.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/prefs/stored_numbers.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "progression/EndorphinsCurve.h"

using kinwell::engine::DateTime;
using kinwell::engine::Now;
using kinwell::engine::Prefs;
using Addon = MemoryManager_Addon_1_Endorphins;

namespace {

const std::string kNone = "none";

// Falling back to the present makes the elapsed time about zero, so an unparsable text could not
// cause decay.
DateTime Stored(const std::string& text) {
  // The getters only hand out texts they have checked.
  return DateTime::ParseStored(text).value_or(Now());
}

// "none" means not recorded yet; anything else that is no date is recorded afresh too.
bool NeedsRecording(const std::string& key, const std::string& text) {
  // An expected state, so it is answered before parsing and without the warning below.
  if (text == kNone) return true;
  if (DateTime::ParseStored(text)) return false;
  Addon::EndLog(
      fmt::format("Stored date \"{}\" is not a date: \"{}\"; recording it afresh", key, text));
  return true;
}

// The meter's amounts are finite and never below 0, its caps never below the basic cap.
float Meter(const std::string& key, float def, float lowest) {
  // The bounds apply to reads only. The setters write what they are given, so code that computes a
  // new value has to apply its own floor.
  return kinwell::engine::GetFloatInRange(Prefs(), key, def, lowest,
                                          std::numeric_limits<float>::max());
}

}  // namespace

void Addon::EndLog(const std::string& message) { kinwell::engine::Log().Warning(message); }

float Addon::GetCurrentEndorphinsAmount() { return Meter(strEndorphinsAmount, 50.0f, 0.0f); }
void Addon::SetCurrentEndorphinsAmount(float v) { Prefs().SetFloat(strEndorphinsAmount, v); }
float Addon::GetCurrentEndorphinsCap() {
  return Meter(strEndorphinsCap, 100.0f, Addon::basicEndorphCap);
}
void Addon::SetCurrentEndorphinsCap(float v) { Prefs().SetFloat(strEndorphinsCap, v); }
float Addon::GetOldEndorphinsAmount() { return Meter(strEndorphinsAmountOld, 50.0f, 0.0f); }
void Addon::SetOldEndorphinsAmount(float v) { Prefs().SetFloat(strEndorphinsAmountOld, v); }
float Addon::GetOldEndorphinsCap() {
  return Meter(strEndorphinsCapOld, 100.0f, Addon::basicEndorphCap);
}
void Addon::SetOldEndorphinsCap(float v) { Prefs().SetFloat(strEndorphinsCapOld, v); }

// The first read stores the present moment, so a new profile starts with about zero minutes of
// decay.
std::string Addon::GetLastEndorphinsDecreaseTime() {
  const std::string text = Prefs().GetString(strLastEndoprhinsDecreaseDate, kNone);
  if (!NeedsRecording(strLastEndoprhinsDecreaseDate, text)) return text;
  const std::string now = Now().ToStored();
  SetLastEndorphinsDecreaseTime(now);
  return now;
}
void Addon::SetLastEndorphinsDecreaseTime(const std::string& text) {
  Prefs().SetString(strLastEndoprhinsDecreaseDate, text);
}
void Addon::SetLastEndorphinsDecreaseTime(DateTime time) {
  SetLastEndorphinsDecreaseTime(time.ToStored());
}

std::string Addon::GetLastCapIncreaseDate() {
  const std::string text = Prefs().GetString(strLastCapIncreaseDate, kNone);
  if (!NeedsRecording(strLastCapIncreaseDate, text)) return text;
  // Only the day is kept, so differences cut to whole days follow the calendar: a raise at 23:00
  // checked at 01:00 the next night counts as one day.
  const std::string today = Now().Date().ToStored();
  SetLastCapIncreaseDate(today);
  return today;
}
void Addon::SetLastCapIncreaseDate(const std::string& text) {
  Prefs().SetString(strLastCapIncreaseDate, text);
}
void Addon::SetLastCapIncreaseDate(DateTime day) { SetLastCapIncreaseDate(day.ToStored()); }
void Addon::SetLastCapIncreaseDateToday() {
  const DateTime today = Now().Date();
  EndLog(fmt::format("Recorded last date of raising cap: {0}", today.ToLogString()));
  SetLastCapIncreaseDate(today);
}

std::string Addon::GetLastEasingDate() {
  const std::string text = Prefs().GetString(strLastEasingDate, kNone);
  if (!NeedsRecording(strLastEasingDate, text)) return text;
  // Starts from the cap raise day rather than today. The new-day step relies on this: equal day
  // counts tell it that no easing has happened since the raise.
  const std::string day = GetLastCapIncreaseDate();
  SetLastEasingDate(day);
  return day;
}
void Addon::SetLastEasingDate(const std::string& text) {
  Prefs().SetString(strLastEasingDate, text);
}
void Addon::SetLastEasingDate(DateTime day) { SetLastEasingDate(day.ToStored()); }
void Addon::SetLastEasingDateToday() {
  const DateTime today = Now().Date();
  EndLog(fmt::format("Recorded last date of easing: {0}", today.ToLogString()));
  SetLastEasingDate(today);
}

// With amount 95 and cap 100, adding 15 gives 110 and sets both to 110. Landing exactly on the cap
// raises nothing. Negative amounts are allowed and are how the linear decay is applied.
void Addon::AddEndorphins(float addingAmount) {
  const float old = GetCurrentEndorphinsAmount();
  EndLog(fmt::format("Old endorphins amount: {0}", old));
  EndLog(fmt::format("Adding endorphins: {0}", addingAmount));
  const float added = old + addingAmount;
  if (added > GetCurrentEndorphinsCap()) {
    SetCurrentEndorphinsAmount(added);
    SetCurrentEndorphinsCap(added);
    SetLastCapIncreaseDateToday();
    EndLog(fmt::format("Increase endorphins cap. New cap: {0}", added));
  } else {
    // A sum that is not a number fails both comparisons and is stored as the minimum too.
    SetCurrentEndorphinsAmount(added >= minEndorphAmount ? added : minEndorphAmount);
  }
  EndLog(fmt::format("Now endorphins amount: {0}", GetCurrentEndorphinsAmount()));
}

bool Addon::EnterAndCalculateEndorphins_New(const EndorphinsCurve& curve) {
  const DateTime last = Stored(GetLastEndorphinsDecreaseTime());
  const DateTime now = Now();
  const double minutes = (now - last).TotalMinutes();
  // Short absences add up until one start-up comes long enough after the last decay.
  if (minutes <= minutesWithoutDecay) return false;
  // The curve receives the whole absence: after 200 minutes it gets 200, not the 25 above the
  // limit.
  CalculateNewEndorphinsAmount(curve, static_cast<float>(minutes));
  SetLastEndorphinsDecreaseTime(now);
  return true;
}

void Addon::CalculateNewEndorphinsAmount(const EndorphinsCurve& curve, float minutesAway) {
  const float amount = GetCurrentEndorphinsAmount();
  const float cap = GetCurrentEndorphinsCap();
  SetCurrentEndorphinsAmount(curve.AmountAfter(amount, cap, minutesAway));
}

void Addon::OnNewDayStart_ResolveEndorphinBorders() {
  EndLog(std::string(42, '_'));
  const float amount = GetCurrentEndorphinsAmount();
  float cap = GetCurrentEndorphinsCap();
  const std::string raiseText = GetLastCapIncreaseDate();
  const DateTime raiseDay = Stored(raiseText);
  const DateTime now = Now();
  // Also true when the raise day lies in the future, for example after the clock was set back.
  if (now.Date() <= raiseDay) {
    EndLog(
        "Didn't pass even a day since last endorphins cap increase, so, not changing endorphin "
        "cap for now. last recorded date: " +
        raiseText);
    return;
  }
  const int32_t daysSinceRaise = static_cast<int32_t>((now - raiseDay).TotalDays());
  const int32_t daysSinceEasing =
      static_cast<int32_t>((now - Stored(GetLastEasingDate())).TotalDays());
  // The first two days after a raise are free: 2 days give 0 and stop below, 3 days give 1 and let
  // easing begin.
  const int32_t pureDays = daysSinceRaise - maxDaysWithoutEasingEffect;
  EndLog(fmt::format("Days since last cap raise: {0}", daysSinceRaise));
  EndLog(fmt::format("Days since last easing: {0}", daysSinceEasing));
  EndLog(fmt::format("pureDaysWithoutCapRaise: {0}", pureDays));
  if (pureDays < 1) {
    EndLog(fmt::format("Not enought pure days considering easing block: {0}", pureDays));
    return;
  }
  // No easing since the raise: the free days after it do not count.
  const int32_t daysForEasing = daysSinceRaise == daysSinceEasing ? pureDays : daysSinceEasing;
  EndLog(fmt::format("daysForEasing: {0}", daysForEasing));
  EndLog(fmt::format("CurrentEndCap: {0}", cap));
  // Only logs. The loop then runs zero times, so a second call on the same day leaves the cap as
  // it was.
  if (daysSinceEasing <= 0) EndLog("NOT ENOUGH DAYS FOR EASING.");
  // Each day takes 20% of the gap that is left, so the steps shrink: with amount 50 and cap 150,
  // two days give 130 and then 114.
  for (int32_t i = 0; i < daysForEasing; ++i)
    cap = cap + ((cap - amount) / -100.0f) * easingPercentPerDay;
  const float newCap = std::max(basicEndorphCap, cap);
  EndLog(fmt::format("New Endorphins cap: {0}", newCap));
  SetCurrentEndorphinsCap(newCap);
  // Without this stamp the next run would ease the same days again.
  SetLastEasingDateToday();
}

// Overwrites the old pair, so whatever needs the previous values must read them first.
void Addon::RecordEndorphinsOldValues() {
  SetOldEndorphinsAmount(GetCurrentEndorphinsAmount());
  SetOldEndorphinsCap(GetCurrentEndorphinsCap());
}

void Addon::OnEndorphinsBarAnimationEnd_RecordNewOldValues() { RecordEndorphinsOldValues(); }

void Addon::PlayEndBarAnimation() { MemoryManager_Core::Signals().EndorphinsChanged(); }

Addon::HappinessState Addon::GetCurrentHappinessState() {
  const float gap = GetCurrentEndorphinsCap() - GetCurrentEndorphinsAmount();
  // The gap is in points, not percent. With cap 100, an amount of 70 is still Happy, 50 is still
  // Neutral and 49 is Sad.
  if (gap <= level_1_maxOffset) return HappinessState::Happy;
  if (gap <= level_2_maxOffset) return HappinessState::Neutral;
  return HappinessState::Sad;
}

void Addon::OnWeekEnd_ResolveEndorphinBorders() {
  switch (GetCurrentHappinessState()) {
    case HappinessState::Happy:
      EndLog("You're happy! No lowering endorphins borders");
      break;
    case HappinessState::Neutral:
      EndLog("You're in neutral happiness state! lowering endorphin borders a bit");
      DecreaseEndorphCapWithPercentOfDifference(level_1_percentDecrease);
      break;
    case HappinessState::Sad:
      EndLog("You're sad! lowering endorphin borders at max possible");
      DecreaseEndorphCapWithPercentOfDifference(level_2_percentDecrease);
      break;
  }
}

// Takes a share of the gap, not of the cap: with cap 160, amount 80 and 75 percent, the gap of 80
// lowers the cap by 60 to 100. The raise and easing dates stay untouched, so the daily easing
// keeps its own count.
void Addon::DecreaseEndorphCapWithPercentOfDifference(int32_t decreasePercent) {
  const float cap = GetCurrentEndorphinsCap();
  EndLog(fmt::format("Decreasing ednorphins cap by {0} percents", decreasePercent));
  EndLog(fmt::format("Old cap value: {0}", cap));
  const float gap = cap - GetCurrentEndorphinsAmount();
  const float decrease = (static_cast<float>(decreasePercent) / 100.0f) * gap;
  EndLog(fmt::format("going to decrease cap by {0}% from difference {1}, or by {2}",
                     decreasePercent, gap, decrease));
  const float newCap = std::max(cap - decrease, basicEndorphCap);
  SetCurrentEndorphinsCap(newCap);
  EndLog(fmt::format("New cap value: {0}", newCap));
}

void Addon::EnterAndCalculateEndorphins() {
  EndLog(fmt::format("Current endorphins amount: {0}", GetCurrentEndorphinsAmount()));
  const DateTime now = Now();
  const double minutes = (now - Stored(GetLastEndorphinsDecreaseTime())).TotalMinutes();
  EndLog(fmt::format("Since last launch there were {0} minutes", minutes));
  const float decrease = static_cast<float>(minutes) * endophDecreaseOverMinute;
  // At 0.0085 a minute, 21 minutes give 0.1785 and are held back, while 22 give 0.187 and are
  // applied. When held back, the stored time stays, so the minutes carry over to the next call.
  if (decrease >= endophMinDecrease) {
    SetLastEndorphinsDecreaseTime(now);
    EndLog(fmt::format("Decreasing endorphins: {0}", decrease));
    // Going through AddEndorphins keeps the amount from falling below the minimum.
    AddEndorphins(-decrease);
  } else {
    EndLog(
        "Didn't pass enough time since last launch to decrease dophamine, will decrease next "
        "time");
  }
}

void Addon::NullEndorphinsRelatedMemory() {
  SetCurrentEndorphinsAmount(50.0f);
  SetOldEndorphinsAmount(50.0f);
  SetCurrentEndorphinsCap(basicEndorphCap);
  SetOldEndorphinsCap(basicEndorphCap);
  // With "none" stored, the next read of each date records a fresh one, so decay and easing
  // restart from that read.
  SetLastEndorphinsDecreaseTime(kNone);
  SetLastCapIncreaseDate(kNone);
  SetLastEasingDate(kNone);
}
