#pragma once
// The hug log as the app sees it: what is written on each hug, and the figures of the
// history screen. Plain functions over the preference store; no screen is known here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/hug_log.h"
#include "engine/time.h"
#include "model/ClassCollection.h"

namespace history {

inline constexpr int kWeeksShown = 12;
inline constexpr int kCalendarWeeks = 13;  // about three months, whole weeks

// Logs a hug just given on `task` (a sub-task of `parentId` when that is not empty), in the
// open action. The row's id, 0 when it did not land.
int64_t RecordHug(const TaskToDo& task, const std::string& parentId = "");
// Takes a logged hug back (in the open action).
void RemoveHug(int64_t id);
// A progress reset: the log goes with the rest.
void ClearLog();

struct PersonKey {
  HugPerson relationship = HugPerson::None;
  std::string label;
};

// The label, or the relationship's name for a person without one.
std::string NameOf(const PersonKey& person);

struct PersonSummary {
  PersonKey key;
  int32_t avatar = 0;
};

// Everyone in the log, most recently hugged first.
std::vector<PersonSummary> People();

struct WeekBar {
  kinwell::engine::DateTime start;  // Sunday 00:00
  int32_t hugs = 0;
};

struct CalendarDay {
  kinwell::engine::DateTime date;
  int32_t hugs = 0;
  int shade = 0;        // 0 none, 1..4 from few to the window's busiest day
  bool future = false;  // later this week: drawn empty
};

struct PersonHistory {
  std::vector<WeekBar> weeks;     // kWeeksShown, oldest first, this week last
  std::vector<CalendarDay> days;  // kCalendarWeeks * 7, Sunday first, this week last
  int64_t total = 0;
  int32_t bestWeekHugs = 0;
  kinwell::engine::DateTime bestWeekStart;  // the earliest of equal best weeks
  // Weeks in a row with a hug, up to this week; a week still running without a hug yet does
  // not break the run.
  int32_t currentRun = 0;
};

// The figures from one person's hugs per day, as of `now`. Pure, so tests give it a log.
PersonHistory Summarize(const std::vector<kinwell::engine::HugLogDay>& days,
                        kinwell::engine::DateTime now);
PersonHistory HistoryOf(const PersonKey& person, kinwell::engine::DateTime now);

// A hug that may still be taken back: its log row and the record it went to.
struct HugUndo {
  int64_t logId = 0;
  int32_t taskId = 0;
  std::string parentId;  // the complex task of a sub-task
};

// The loaded record the hug went to (a simple task, or a complex task's sub-task), or null
// once it is gone.
std::shared_ptr<TaskToDo> UndoTarget(const HugUndo& hug);
// Takes the hug back in the open action: one hug less on its record, and its log row gone.
// A record that is gone or complete, or a row already taken back, changes nothing: false.
bool UndoHug(const HugUndo& hug);

// The log's clock value of a local time, and back.
int64_t ToLogMs(kinwell::engine::DateTime t);
kinwell::engine::DateTime FromLogMs(int64_t ms);

}  // namespace history
