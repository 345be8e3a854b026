/*
 * Turns the task records into their stored texts and back, and works out the dates of the
 * Sunday-based week. A person and a pair of notification ids are packed with "|", and both
 * decoders turn a malformed text into a usable value. The TaskToDo constructor runs them, so a
 * task can be built straight from stored texts. The week functions read the clock on each call,
 * while GetNotificationDateTimeFrom works from its arguments alone.
 */
#include "model/ClassCollection.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/Numbers.h"

using kinwell::engine::DateTime;
using kinwell::engine::Log;
using kinwell::engine::TimeSpan;

namespace {
// Empty and "none" both mean missing. The match is case-sensitive, so "None" counts as a real
// text.
bool IsUnset(const std::string& text) { return text.empty() || text == "none"; }
}  // namespace

Person::Person(HugPerson relationshipIn, std::string labelIn, int32_t iconId)
    : relationship(relationshipIn), label(std::move(labelIn)), icon_id(iconId) {}

// ToPerson takes the parts by position, so the order here is fixed and the label must not contain
// "|".
std::string Person::ToTaskString() const {
  return ::ToString(relationship) + "|" + label + "|" + std::to_string(icon_id);
}

Person Person::ToPerson(const std::string& raw) {
  if (IsUnset(raw)) {
    // What a task whose person key is missing decodes to.
    kinwell::engine::Log().Info("Saved person data contains invalid string:" + raw +
                                ", creating fake Person()");
    return Person(HugPerson::Mom, "", 0);
  }
  const auto parts = Split(raw, '|');
  // An unknown relationship name becomes None, and the label and icon are still read. "Mom|Anna|5"
  // gives Mom, "Anna" and 5.
  Person p(ParseHugPerson(parts[0]).value_or(HugPerson::None), "", 0);
  if (parts.size() < 2) {
    // Not something the encoder writes; keep the relationship so the task stays usable.
    kinwell::engine::Log().Warning("Person text without label or icon: \"" + raw + "\"");
    return p;
  }
  p.label = parts[1];
  // With two parts, as in "Mom|Anna", the icon stays 0 and nothing is logged.
  if (parts.size() >= 3) {
    if (auto icon = ParseDecimal(parts[2])) {
      p.icon_id = *icon;
    } else {
      kinwell::engine::Log().Warning("Person text with an unreadable icon id: \"" + raw +
                                     "\", using icon 0");
    }
  }
  return p;
}

NotificationIDS::NotificationIDS(std::string simpleReminderIDIn, std::string taskFailed)
    : simpleReminderID(std::move(simpleReminderIDIn)), taskFailedID(std::move(taskFailed)) {}

std::string NotificationIDS::ToTaskIdString() const {
  return simpleReminderID + "|" + taskFailedID;
}

NotificationIDS NotificationIDS::ToNotificationIDS(const std::string& raw) {
  const auto parts = Split(raw, '|');
  // Parts after the second are ignored.
  if (parts.size() >= 2) return NotificationIDS(parts[0], parts[1]);
  // A missing key reads "none". "-1" is the record's own "nothing scheduled", so cancelling
  // later skips instead of reading a word as an id; a lone number is still kept.
  kinwell::engine::Log().Warning("Notification ids text without \"|\": \"" + raw + "\"");
  // "57" becomes the pair "57" and "-1"; "none" becomes "-1" twice.
  return NotificationIDS(ParseDecimal(parts[0]) ? parts[0] : "-1", "-1");
}

// The person and notification texts are decoded here; the two times stay as texts, unparsed.
TaskToDo::TaskToDo(int32_t taskIDIn, const std::string& hugPersonRaw, std::string taskStartTimeIn,
                   std::string taskExpirationTimeIn, std::string taskNameIn,
                   int32_t currentProgressIn, int32_t totalReqProgressIn,
                   const std::string& taskNotifIDIn)
    : taskID(taskIDIn),
      hugPerson(Person::ToPerson(hugPersonRaw)),
      taskStartTime(std::move(taskStartTimeIn)),
      taskExpirationTime(std::move(taskExpirationTimeIn)),
      taskName(std::move(taskNameIn)),
      currentProgress(currentProgressIn),
      totalReqProgress(totalReqProgressIn),
      taskNotifID(NotificationIDS::ToNotificationIDS(taskNotifIDIn)) {}

std::string TaskToDo::GetProperName() const { return IsUnset(taskName) ? "Hug Task" : taskName; }

// Gives "Mom (Anna)" with a label and plain "Mom" when the label is empty or "none".
std::string TaskToDo::GetProperPersonToHugString() const {
  const std::string name = ::ToString(hugPerson.relationship);
  if (IsUnset(hugPerson.label)) return name;
  return fmt::format("{0} ({1})", name, hugPerson.label);
}

std::string TaskToDo::ToString() const {
  // Readers of the dump expect these labels as they are ("TaskName" shows the person); the
  // notification pair shows only its type name, not the ids.
  std::string out = fmt::format("ID: {0} ", taskID) + "\n";
  out += "TaskName: " + hugPerson.ToTaskString();
  out += "\nTaskStartTime: " + taskStartTime;
  out += "\nTaskExpirationTime: " + taskExpirationTime;
  out += "\nTaskProgressType: " + taskName + "\n";
  out += fmt::format("CurrentProgress: {0}", currentProgress) + "\n";
  out += fmt::format("TotalRequiredProgress: {0}", totalReqProgress) + "\n";
  out += fmt::format("TaskNotificationID: {0}", "ClassCollection+NotificationIDS");
  return out;
}

ComplexTask::ComplexTask(std::string taskIDIn, std::string taskStartTimeIn,
                         std::string taskExpirationTimeIn,
                         std::vector<std::shared_ptr<TaskToDo>> componentsIn,
                         std::string taskNameIn)
    : taskID(std::move(taskIDIn)),
      taskStartTime(std::move(taskStartTimeIn)),
      taskExpirationTime(std::move(taskExpirationTimeIn)),
      taskName(std::move(taskNameIn)),
      components(std::move(componentsIn)) {}

// Each component is dereferenced, so the list must hold no null pointers.
std::string ComplexTask::GetComponenstIds() const {
  return Join(components, ",",
              [](const std::shared_ptr<TaskToDo>& t) { return std::to_string(t->taskID); });
}

// Sunday is day 0. On a Wednesday (3) four days are added, which gives Saturday 23:59:59; on a
// Sunday seven are added, so the new week is already the current one.
DateTime ClassCollection::CalculateEndOfThisWeek() {
  const DateTime now = kinwell::engine::Now();
  // Midnight of the coming Sunday, less one second.
  return now.AddDays(7 - now.DayOfWeek()).Date().AddMinutes(-1).AddSeconds(59);
}

// Today is not counted: 6 on a Sunday, 0 on a Saturday.
int32_t ClassCollection::FullDaysTillNextWeek() { return 6 - kinwell::engine::Now().DayOfWeek(); }

// Gives the coming Sunday at 00:00, one second after CalculateEndOfThisWeek.
DateTime ClassCollection::CalculateLastDayOfThisWeek() {
  const DateTime now = kinwell::engine::Now();
  return now.AddDays(7 - now.DayOfWeek()).Date();
}

// Taking the time of day from tomorrow's midnight leaves the remainder as a clock time: at 22:30
// the result is 1:30. Exactly at midnight it is zero, not 24 hours.
TimeSpan ClassCollection::TimeTillNextDay() {
  const DateTime now = kinwell::engine::Now();
  return (now.Date().AddDays(1) - now.TimeOfDay()).TimeOfDay();
}

// Both sides are cut to midnight, so calendar days are counted: 23:00 today to 01:00 tomorrow is
// 1. Past dates give a negative number.
int32_t ClassCollection::CalculateDaysTillCertainDate(DateTime certainDate) {
  return (certainDate.Date() - kinwell::engine::Now().Date()).Days();
}

DateTime ClassCollection::GetNotificationDateTime(float percentFromExpirationDate,
                                                  DateTime expirationDate) {
  return GetNotificationDateTimeFrom(percentFromExpirationDate, kinwell::engine::Now(),
                                     expirationDate);
}

// The percentage is the share of the span that has passed since `from`: 25 with a deadline 600
// minutes away gives `from` plus 150 minutes. A deadline before `from` gives a time before `from`.
DateTime ClassCollection::GetNotificationDateTimeFrom(float percentFromExpirationDate,
                                                      DateTime from, DateTime expirationDate) {
  // The fraction is a float on purpose: 70 % of 600 minutes lands just under 420 and truncates.
  const float fraction = percentFromExpirationDate / 100.0f;
  const double minutes = (expirationDate - from).TotalMinutes() * static_cast<double>(fraction);
  // Whole minutes in 64 bits: a deadline thousands of years away is past the 32-bit range.
  const int64_t whole = static_cast<int64_t>(minutes);
  // Whole minutes are added, so the seconds of `from` carry over into the result.
  return from + kinwell::engine::TimeSpan(whole * kinwell::engine::TimeSpan::kTicksPerMinute);
}

// Multiplies `times` more times, so the result is number to the power times + 1: (3, 1) gives 9
// and (2, 3) gives 16. Zero or less returns the number unchanged.
float ClassCollection::SquareIt(float number, int32_t times) {
  float result = number;
  for (int32_t i = 0; i < times; ++i) result *= number;
  return result;
}
