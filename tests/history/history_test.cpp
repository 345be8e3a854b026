#include "history/HugHistory.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/MemoryManager_Core.h"
#include "test_runtime.h"

using kinwell::engine::DateTime;
using kinwell::engine::HugLogDay;

namespace {

int64_t Day(int y, int m, int d) {
  return history::ToLogMs(DateTime(y, m, d)) / kinwell::engine::kMsPerDay;
}

// Four recent weeks with a gap, and a busier week long ago.
const std::vector<HugLogDay> kLog = {
    {Day(2024, 1, 9), 9},    // the week of Sunday 7 January: the best, outside the chart
    {Day(2024, 11, 26), 1},  // three weeks before this one
    {Day(2024, 12, 10), 5},  // last week
    {Day(2024, 12, 16), 2},  // this week (Sunday 15 December)
    {Day(2024, 12, 18), 1},
};

}  // namespace

TEST(HugHistory, FiguresOfAFixedLog) {
  const auto h = history::Summarize(kLog, DateTime(2024, 12, 18, 10, 0, 0));
  EXPECT_EQ(h.total, 18);
  EXPECT_EQ(h.bestWeekHugs, 9);
  EXPECT_EQ(h.bestWeekStart, DateTime(2024, 1, 7));
  EXPECT_EQ(h.currentRun, 2);  // this week and last; two weeks ago had none

  ASSERT_EQ(h.weeks.size(), 12u);
  EXPECT_EQ(h.weeks.back().start, DateTime(2024, 12, 15));
  EXPECT_EQ(h.weeks.front().start, DateTime(2024, 9, 29));
  const std::vector<int32_t> lastFour = {h.weeks[8].hugs, h.weeks[9].hugs, h.weeks[10].hugs,
                                         h.weeks[11].hugs};
  EXPECT_EQ(lastFour, (std::vector<int32_t>{1, 0, 5, 3}));

  // Thirteen whole weeks, Sunday first; later this week is drawn empty.
  ASSERT_EQ(h.days.size(), 91u);
  EXPECT_EQ(h.days.front().date, DateTime(2024, 9, 22));
  EXPECT_EQ(h.days.back().date, DateTime(2024, 12, 21));
  struct Shade {
    DateTime date;
    int32_t hugs;
    int shade;
    bool future;
  };
  for (const Shade c :
       {Shade{DateTime(2024, 12, 10), 5, 4, false}, Shade{DateTime(2024, 12, 16), 2, 2, false},
        Shade{DateTime(2024, 12, 18), 1, 1, false}, Shade{DateTime(2024, 12, 17), 0, 0, false},
        Shade{DateTime(2024, 12, 19), 0, 0, true}}) {
    const auto& d = h.days[static_cast<size_t>(Day(c.date.Year(), c.date.Month(), c.date.Day()) -
                                               Day(2024, 9, 22))];
    EXPECT_EQ(d.date, c.date);
    EXPECT_EQ(d.hugs, c.hugs) << c.date.ToStored();
    EXPECT_EQ(d.shade, c.shade) << c.date.ToStored();
    EXPECT_EQ(d.future, c.future) << c.date.ToStored();
  }
}

TEST(HugHistory, AWeekJustBegunKeepsTheRunAndAnEmptyLogHasNoFigures) {
  // Sunday morning, no hug yet this week: the run so far still counts.
  auto h = history::Summarize(kLog, DateTime(2024, 12, 22, 9, 0, 0));
  EXPECT_EQ(h.weeks.back().hugs, 0);
  EXPECT_EQ(h.currentRun, 2);
  // A whole week without one ends it.
  h = history::Summarize(kLog, DateTime(2024, 12, 29, 9, 0, 0));
  EXPECT_EQ(h.currentRun, 0);

  h = history::Summarize({}, DateTime(2024, 12, 18));
  EXPECT_EQ(h.total, 0);
  EXPECT_EQ(h.bestWeekHugs, 0);
  EXPECT_EQ(h.currentRun, 0);
  EXPECT_EQ(h.weeks.size(), 12u);
  for (const auto& d : h.days) EXPECT_EQ(d.shade, 0);
}

// Undo takes back exactly the hug it holds, and only while its task can still take it.
TEST(HugHistory, UndoTakesBackOneHugOnlyWhileItsTaskIsOpen) {
  kinwell::test::TestRuntime rt;
  const std::string deadline = DateTime(2024, 12, 25).ToStored();
  MM::SaveTask(TaskToDo(1, "Mom||1", rt.Now().ToStored(), deadline, "", 2, 5, "-1|-1"));
  MM::SaveTask(TaskToDo(2, "Dad||2", rt.Now().ToStored(), deadline, "", 4, 5, "-1|-1"));
  MM::UpdateAllTasks();
  auto& mom = *MM::tasks[0];
  auto& dad = *MM::tasks[1];
  const history::HugUndo momHug{history::RecordHug(mom), 1, ""};
  const history::HugUndo dadHug{history::RecordHug(dad), 2, ""};

  struct Case {
    const char* what;
    history::HugUndo hug;
    bool undone;
  };
  for (const Case& c :
       {Case{"a hug held by another task's id", {momHug.logId, 2, ""}, false},
        Case{"the hug", momHug, true}, Case{"the same hug again", momHug, false},
        Case{"a sub-task id under no complex task", {dadHug.logId, 2, "CTask_9"}, false}}) {
    EXPECT_EQ(history::UndoHug(c.hug), c.undone) << c.what;
  }
  EXPECT_EQ(mom.currentProgress, 1);
  EXPECT_EQ(MM::GetTask(1).currentProgress, 1);
  ASSERT_EQ(rt.prefs.AllHugs().size(), 1u);

  dad.currentProgress = 5;  // finished since: its rewards are not taken back
  EXPECT_FALSE(history::UndoHug(dadHug));
  EXPECT_EQ(rt.prefs.AllHugs().size(), 1u);
  MM::NullTasks();
}

// A card built before a reload holds a copy one hug ahead of the loaded record; Undo takes
// back one hug from what was stored (the card's count), not from the older copy.
TEST(HugHistory, UndoTakesOneHugFromTheStoredCountWhenTheLoadedRecordIsOlder) {
  kinwell::test::TestRuntime rt;
  const std::string deadline = DateTime(2024, 12, 25).ToStored();
  MM::SaveTask(TaskToDo(1, "Mom||1", rt.Now().ToStored(), deadline, "", 3, 50, "-1|-1"));
  MM::UpdateAllTasks();
  TaskToDo card = *MM::tasks[0];
  card.currentProgress = 4;
  MM::UpdateExistingTask(card);
  const history::HugUndo hug{history::RecordHug(card), 1, ""};
  EXPECT_TRUE(history::UndoHug(hug));
  EXPECT_EQ(MM::GetTask(1).currentProgress, 3);
  EXPECT_EQ(MM::tasks[0]->currentProgress, 3);
  EXPECT_TRUE(rt.prefs.AllHugs().empty());
  MM::NullTasks();
}
