/*
 * Logs each hug with its time, turns a person's logged days into a history, and takes single hugs
 * back. Times are kept in milliseconds and grouped by day number; the day number of a week's
 * Sunday is the key behind the best week, the recent weeks, the current run and the calendar. An
 * undo has to match its log entry to a loaded, unfinished task before it changes either one.
 */
#include "history/HugHistory.h"

#include <algorithm>
#include <map>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"

using kinwell::engine::DateTime;
using kinwell::engine::HugLogDay;
using kinwell::engine::kMsPerDay;
using kinwell::engine::Prefs;
using kinwell::engine::TimeSpan;

namespace history {
namespace {

constexpr int64_t kTicksPerMs = TimeSpan::kTicksPerSecond / 1000;

int64_t DayNumber(DateTime t) { return ToLogMs(t) / kMsPerDay; }

// The Sunday that starts the week of `day`.
int64_t WeekStartDay(int64_t day) { return day - FromLogMs(day * kMsPerDay).DayOfWeek(); }

DateTime DayDate(int64_t day) { return FromLogMs(day * kMsPerDay); }

}  // namespace

// The division drops anything finer than a millisecond, so a time turned back by FromLogMs can
// differ slightly from the original.
int64_t ToLogMs(DateTime t) { return t.Ticks() / kTicksPerMs; }
DateTime FromLogMs(int64_t ms) { return DateTime(ms * kTicksPerMs); }

int64_t RecordHug(const TaskToDo& task, const std::string& parentId) {
  kinwell::engine::HugLogRow row;
  row.atMs = ToLogMs(kinwell::engine::Now());
  row.taskId = task.taskID;
  row.kind = parentId.empty() ? "simple" : "sub";
  // A simple task's row leaves the parent unset, which UndoHug reads as an empty parent id.
  if (!parentId.empty()) row.parentId = parentId;
  // The person's details are copied into the row, so the history does not need the task, which is
  // removed on completion.
  row.relationship = static_cast<int32_t>(task.hugPerson.relationship);
  row.label = task.hugPerson.label;
  row.avatar = task.hugPerson.icon_id;
  return Prefs().AppendHug(row);
}

void RemoveHug(int64_t id) { Prefs().RemoveHug(id); }

void ClearLog() { Prefs().ClearHugLog(); }

std::string NameOf(const PersonKey& person) {
  return person.label.empty() ? ToString(person.relationship) : person.label;
}

std::vector<PersonSummary> People() {
  auto rows = Prefs().HugPeople();
  // Most recent first; the store's order (relationship, label) settles equal times.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.lastAtMs > b.lastAtMs; });
  std::vector<PersonSummary> out;
  out.reserve(rows.size());
  for (auto& r : rows)
    out.push_back({{static_cast<HugPerson>(r.relationship), std::move(r.label)}, r.avatar});
  return out;
}

PersonHistory Summarize(const std::vector<HugLogDay>& days, DateTime now) {
  PersonHistory h;
  const int64_t today = DayNumber(now);
  // On a Wednesday this is today minus 3, on a Sunday it is today itself.
  const int64_t thisWeek = WeekStartDay(today);

  std::map<int64_t, int32_t> perWeek;
  std::map<int64_t, int32_t> perDay;
  for (const auto& d : days) {
    h.total += d.count;
    perWeek[WeekStartDay(d.day)] += d.count;
    perDay[d.day] += d.count;
  }
  // The map runs from the oldest week and the comparison is strict, so the earliest of several
  // equal weeks stays the best.
  for (const auto& [week, hugs] : perWeek) {
    if (hugs > h.bestWeekHugs) {
      h.bestWeekHugs = hugs;
      h.bestWeekStart = DayDate(week);
    }
  }
  auto weekHugs = [&](int64_t week) {
    auto it = perWeek.find(week);
    return it == perWeek.end() ? 0 : it->second;
  };
  // Counting down to 0 puts the oldest week first and the current one last; weeks without hugs are
  // listed with 0.
  for (int i = kWeeksShown - 1; i >= 0; --i) {
    const int64_t week = thisWeek - 7 * i;
    h.weeks.push_back({DayDate(week), weekHugs(week)});
  }
  // A current week still without hugs does not break the run, which is then counted from last
  // week. Hugs in each of the three weeks before this one, and none earlier, give 3.
  int64_t week = weekHugs(thisWeek) > 0 ? thisWeek : thisWeek - 7;
  while (weekHugs(week) > 0) {
    ++h.currentRun;
    week -= 7;
  }

  const int64_t first = thisWeek - 7 * (kCalendarWeeks - 1);
  int32_t busiest = 0;
  // Only days inside the calendar count here, so a busier day further back does not make the shown
  // ones paler.
  for (int64_t day = first; day <= today; ++day) {
    auto it = perDay.find(day);
    if (it != perDay.end()) busiest = std::max(busiest, it->second);
  }
  // The calendar runs on to the end of this week; days after today are marked as future and stay
  // without hugs or shade.
  for (int64_t day = first; day < thisWeek + 7; ++day) {
    CalendarDay c;
    c.date = DayDate(day);
    c.future = day > today;
    auto it = perDay.find(day);
    if (!c.future && it != perDay.end()) {
      // With a busiest day of 10, one hug gives (4 + 9) / 10 = 1, six give 33 / 10 = 3 and ten
      // give 49 / 10 = 4. The loop above has already seen this day, so `busiest` is at least its
      // count.
      c.hugs = it->second;
      // Four steps up to the busiest day, so one hug always shows.
      c.shade = static_cast<int>((static_cast<int64_t>(c.hugs) * 4 + busiest - 1) / busiest);
    }
    h.days.push_back(c);
  }
  return h;
}

std::shared_ptr<TaskToDo> UndoTarget(const HugUndo& hug) {
  if (hug.parentId.empty()) {
    for (const auto& t : MM::tasks)
      if (t && t->taskID == hug.taskId) return t;
    return nullptr;
  }
  for (const auto& c : MM::complexTasks) {
    if (!c || c->taskID != hug.parentId) continue;
    for (const auto& sub : c->components)
      if (sub && sub->taskID == hug.taskId) return sub;
  }
  return nullptr;
}

bool UndoHug(const HugUndo& hug) {
  const auto row = Prefs().FindHug(hug.logId);
  // The entry must still exist and belong to the same task and parent, so undoing the same hug
  // twice fails here.
  if (!row || row->taskId != hug.taskId || row->parentId.value_or("") != hug.parentId) return false;
  const auto target = UndoTarget(hug);
  if (!target) return false;
  // Each hug is stored as it is given, so the stored count is the one the card shows, even
  // where the loaded record is an older copy: one hug less than that, never two.
  const int32_t shown = MM::GetTask(hug.taskId).currentProgress;
  // A completed record has given its rewards; those are not taken back.
  if (shown <= 0 || std::max(shown, target->currentProgress) >= target->totalReqProgress)
    return false;
  // With a goal of 5, a stored count of 3 and a loaded copy at 2, both end at 2.
  target->currentProgress = shown - 1;
  MemoryManager_Core::UpdateExistingTask(*target);
  // The log entry goes last, after the checks, so a refused undo leaves both the progress and the
  // log unchanged.
  Prefs().RemoveHug(hug.logId);
  return true;
}

PersonHistory HistoryOf(const PersonKey& person, DateTime now) {
  return Summarize(Prefs().HugDays(static_cast<int32_t>(person.relationship), person.label), now);
}

}  // namespace history
