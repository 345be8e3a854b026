#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/session.h"
#include "core/AppManager.h"
#include "game/GameContext.h"
#include "model/MemoryManager_Core.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "services/notifications/NotificationScheduler.h"
#include "ui/C_TaskItem.h"
#include "ui/CreateTaskPanel.h"
#include "ui/MultiTaskOpened.h"
#include "ui/Panels.h"
#include "ui/TaskListViewItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CreateTask.h"
#include "ui/UI_CTask_AddSubTask.h"
#include "ui/UI_Manager.h"
#include "ui/WeekPanels.h"

#include "temp_dir.h"

using kinwell::app::Session;
using kinwell::app::SessionOptions;
using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;

namespace {

// An open app on the virtual clock, Monday 6 January 2025 09:00.
class TaskScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionOptions o;
    o.dataDir = dir.Sub("data");
    o.virtualClock = true;
    // Fixing the start makes the time-left texts exact: a deadline on Wednesday at 23:59 is 2
    // days, 14 hours and 59 minutes away and shows as "2d 14h".
    o.clockStart = DateTime(2025, 1, 6, 9, 0, 0);
    o.logToStderr = false;
    o.waitForWorkers = true;
    o.seed = 1;
    session = std::make_unique<Session>(o);
    session->Launch();
  }
  void TearDown() override { session.reset(); }

  // The pointers belong to the scene. Search again after advancing time, since objects may have
  // been removed by then.
  template <typename T>
  std::vector<T*> All() {
    return session->Scene()->FindAll<T>();
  }
  // The scene must hold a creation screen, because front() on an empty vector is undefined.
  UI_CreateTask& Screen() { return *All<UI_CreateTask>().front(); }

  // A simple task stored through the creation screen, its card on a fresh copy of the template.
  TaskListViewItem* CardFor(int hugsRequired, int hugsGiven, const std::string& name = "") {
    // Defaults are set before the amount and name so that they can't overwrite them. The new task
    // is taken from the back of the list, and its progress is then written straight into storage,
    // so a 3 of 5 card needs no taps. No person is chosen here, which leaves the default one.
    TaskListViewItem* card = nullptr;
    session->Act([&] {
      auto& screen = Screen();
      screen.SetDefaultData();
      screen.InputField_HandleAmountOfReps(static_cast<float>(hugsRequired));
      screen.InputField_HandleTaskName(name);
      screen.OnClick_CreateTask();
      auto task = MM::tasks.back();
      task->currentProgress = hugsGiven;
      MM::UpdateExistingTask(*task);
      // The main list's card when the list is there, else a copy of the card template.
      for (auto* c : All<TaskListViewItem>())
        if (c->assignedTask && c->assignedTask->taskID == task->taskID) card = c;
      if (!card)
        card = session->Scene()->Instantiate<TaskListViewItem>(
            AppManager::instance->templateHolder->SimpleTaskP, nullptr);
      // Needed for a card from the main list too, as the progress changed after the task was
      // created.
      card->UpdateTaskUI(task);
    });
    return card;
  }
  void Tap(TaskListViewItem* card) {
    session->Act([&] { card->OnClick_AddProgress(); });
  }
  static std::string Text(const kinwell::engine::GameObject* n) { return n->text->text; }

  // Members are destroyed in reverse order, so the folder declared first outlives the session that
  // keeps its data there.
  kinwell::test::TempDir dir{"kinwell-ui"};
  std::unique_ptr<Session> session;
};

}  // namespace

TEST(TaskCardTime, FormattersFollowTheirPatterns) {
  struct Case {
    TimeSpan span;
    bool full;
    const char* expected;
  };
  // The full form keeps days and hours even when days are zero or hours negative. The short form
  // still shows hours at one day but drops them at three.
  const Case cases[] = {
      {TimeSpan(2, 7, 0, 0), true, "2d 7h"},
      {TimeSpan(0, -3, 0, 0), true, "0d -3h"},
      {TimeSpan(1, 5, 0, 0), false, "1 d5h"},
      {TimeSpan(3, 4, 0, 0), false, "3 d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TaskListViewItem::ProperTimeDisplayDaysHours(c.span, c.full), c.expected);
  // Minutes appear when there are no whole days; at two days they are left out, and the text ends
  // in a space.
  EXPECT_EQ(TaskListViewItem::ProperTimeDisplay(TimeSpan(0, 5, 12, 0)),
            "0 days 5 hours 12 minutes");
  EXPECT_EQ(TaskListViewItem::ProperTimeDisplay(TimeSpan(2, 3, 0, 0)), "2 days 3 hours ");
  // 6 of 24 hours is 0.25, written with two decimals.
  EXPECT_EQ(TaskListViewItem::ProperPercentDisplay(TimeSpan(0, 6, 0, 0), TimeSpan(1, 0, 0, 0)),
            "25.00%");
}

TEST_F(TaskScreens, CardShowsTheTaskAndAHugIsStoredAndAnimated) {
  TaskListViewItem* card = CardFor(5, 3);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(Text(card->txtTaskProgress), "3/5");
  EXPECT_FLOAT_EQ(card->BarFill(), 0.6f);
  EXPECT_EQ(Text(card->txtPersonToHug), "Mom");
  EXPECT_EQ(Text(card->timeLeftTxt), "2d 14h");  // to Wednesday 23:59
  EXPECT_TRUE(card->defaultTaskName->active);
  EXPECT_FALSE(card->customTaskName->active);
  EXPECT_EQ(card->personIcon->image->sprite, "avatar_1");

  Tap(card);
  EXPECT_EQ(Text(card->txtTaskProgress), "4/5");
  EXPECT_EQ(MM::GetTask(card->assignedTask->taskID).currentProgress, 4);
  // The fill must have reached 4/5 by now and may run past it by less than 0.075 / 5 = 0.015, so
  // it lies from 0.8 up to 0.815.
  session->Advance(0.5);
  EXPECT_GE(card->BarFill(), 0.8f);
  EXPECT_LT(card->BarFill(), 0.8f + 0.075f / 5);
}

// Both creation screens show the person hugged last first, the next one after, and so on:
// also right after their cards were rebuilt in the same action (the old rows still wait to
// go), and when the stored order names a relationship no card shows (a value from another
// version); that one takes no place.
TEST_F(TaskScreens, PersonCardsFollowTheRecordedOrderOnBothScreens) {
  // Awake builds the cards again and SetDefaultData then arranges them. Both run in the caller's
  // single Act, so the replaced rows are still present while the new ones are ordered.
  auto arrange = [](auto& screen, bool rebuild) {
    if (rebuild) screen.Awake();
    screen.SetDefaultData();
    return screen.cardsHolder.get();
  };
  for (const bool subTask : {false, true})
    for (const bool rebuild : {false, true})
      for (const char* stored : {"4,2,9", "99,4,2,9"}) {
        // Names the failing combination, as the same expectations run for all eight.
        SCOPED_TRACE(testing::Message() << (subTask ? "sub-task" : "task") << " rebuild " << rebuild
                                        << " stored " << stored);
        kinwell::engine::GameObject* holder = nullptr;
        session->Act([&] {
          MM::SetLastUsedPeople(stored);
          holder = subTask ? arrange(*All<UI_CTask_AddSubTask>().front(), rebuild)
                           : arrange(Screen(), rebuild);
        });
        // Gives the replaced rows time to go; otherwise their cards would be collected along with
        // the new ones.
        session->Advance(0.1);
        ASSERT_NE(holder, nullptr);
        std::vector<HugPerson> shown;
        // Children without a person card are skipped, so only the cards' relative order counts.
        // Stored 4, 2, 9 must come out as Wife, Dad, Friend, and a leading 99 must not shift them.
        for (const auto& row : holder->children)
          if (auto* card = row->GetComponent<UI_HugPersonItem>())
            shown.push_back(card->assignedHugPerson);
        using H = HugPerson;
        // Those never used follow in their own order.
        EXPECT_THAT(shown,
                    testing::ElementsAre(H::Wife, H::Dad, H::Friend, H::Mom, H::Husband, H::Brother,
                                         H::Sister, H::Granny, H::Grandpa, H::Son, H::Daughter));
      }
}

// Hugs on the rows of an opened complex task of 2, 3 and 5 hugs with 2, 3 and 3 given: each
// is stored at once, the last one completes the task (1.2 times its 10 hugs), and a tap
// after that counts nothing.
TEST_F(TaskScreens, LastSubTaskHugOnTheOpenedTaskCompletesItOnce) {
  auto& prefs = session->Prefs();
  kinwell::engine::Ref<MTaskSubItem> row;
  float endorphinsBefore = 0;
  session->Act([&] {
    auto* app = AppManager::instance;
    // A reached week goal keeps week rewards out of the endorphins count.
    prefs.SetInt("CurrentWeekStarsExperience", 35);
    GameContext::LiveLevel()->InitNewWeekSetups(false, false);
    endorphinsBefore = prefs.GetFloat("EndorphinsAmount", 50.0f);
    std::vector<std::shared_ptr<TaskToDo>> subs;
    for (auto [id, given, total] : {std::tuple{100, 2, 2}, {101, 3, 3}, {102, 3, 5}})
      subs.push_back(std::make_shared<TaskToDo>(id, "Dad|Bob|2", "01/06/2025 09:00:00", "none", "",
                                                given, total, "-1|-1"));
    MM::SaveComplexTask(
        ComplexTask("CTask_1", "01/06/2025 09:00:00", "01/31/2025 23:59:59", subs, "Family"));
    MM::UpdateAllTasks();
    app->UI->UpdateTasksList();
    for (auto* card : All<C_TaskItem>())
      if (card->currentComplexTask && card->currentComplexTask->taskID == "CTask_1")
        card->OnClick_OpenComplexTask();
  });
  session->Advance(0.5);
  for (auto* r : All<MTaskSubItem>())
    if (r->assignedTask && r->assignedTask->taskID == 102) row = r;
  ASSERT_NE(row, nullptr);

  session->Act([&] { row->OnClick_AddHug(); });
  EXPECT_EQ(prefs.GetInt("102-taskCurrProgress", -1), 4);
  EXPECT_EQ(MM::GetHugTasksCompleted(), 0);
  session->Act([&] { row->OnClick_AddHug(); });
  session->Advance(2);
  EXPECT_EQ(prefs.GetInt("HugsTotal", 0), 12);
  EXPECT_EQ(MM::GetHugTasksCompleted(), 1);
  EXPECT_EQ(MM::GetComplexTasks(), "");
  EXPECT_FLOAT_EQ(prefs.GetFloat("EndorphinsAmount", 50.0f), endorphinsBefore + 15.0f);
  if (MTaskSubItem* late = row) session->Act([&] { late->OnClick_AddHug(); });
  EXPECT_EQ(MM::GetHugTasksCompleted(), 1);
  EXPECT_EQ(prefs.GetInt("HugsTotal", 0), 12);
}

TEST_F(TaskScreens, FastTapsNeverMoveTheBarBack) {
  TaskListViewItem* card = CardFor(10, 0);
  float last = card->BarFill();
  // Only four frames, about 0.07 seconds, pass between taps, so each new target comes soon after
  // the one before. Comparing every frame with the last, across taps as well, exposes a bar that
  // restarts from a lower fill.
  for (int i = 0; i < 3; ++i) {
    Tap(card);
    for (int f = 0; f < 4; ++f) {
      session->Frame(1.0 / 60);
      EXPECT_GE(card->BarFill(), last);
      last = card->BarFill();
    }
  }
  session->Advance(1);
  EXPECT_EQ(Text(card->txtTaskProgress), "3/10");
  // Three of ten hugs is 0.3. The allowed overrun is 0.075 / 10 = 0.0075, plus a little for float
  // rounding.
  EXPECT_GE(card->BarFill(), 0.3f);
  EXPECT_LT(card->BarFill(), 0.3f + 0.0075f + 1e-4f);
}

TEST_F(TaskScreens, CompletingHugRewardsCancelsAndRemovesTheCard) {
  TaskListViewItem* card = CardFor(5, 4, "Tea time");
  EXPECT_EQ(Text(card->customTaskName), "Tea time");
  EXPECT_FALSE(card->defaultTaskName->active);
  // A copy, because the notification ids are needed after completion has taken the task out of the
  // list.
  const TaskToDo task = *card->assignedTask;
  float before = 0;
  session->Act([&] { before = MemoryManager_Addon_1_Endorphins::GetCurrentEndorphinsAmount(); });

  Tap(card);
  EXPECT_EQ(Text(card->txtTaskProgress), "5/5");
  session->Act([&] {
    // A lower bound, so further rewards granted by the same hug don't break the check.
    EXPECT_GE(MemoryManager_Addon_1_Endorphins::GetCurrentEndorphinsAmount(), before + 5);
    EXPECT_TRUE(MM::tasks.empty());
    auto* scheduler = kinwell::services::FindService<kinwell::services::NotificationScheduler>();
    ASSERT_NE(scheduler, nullptr);
    // The task keeps its notification ids as text while the scheduler has numbers, hence the
    // conversion before comparing. Both the reminder and the failure notice must be cancelled.
    for (const auto& id : {task.taskNotifID.simpleReminderID, task.taskNotifID.taskFailedID})
      for (const auto& n : scheduler->All()) {
        if (std::to_string(n.id) == id) {
          EXPECT_EQ(n.state, kinwell::services::NotificationState::Cancelled) << id;
        }
      }
  });
  EXPECT_EQ(All<ExpGainPanel>().size(), 1u);
  Tap(card);  // a complete card takes no more hugs
  EXPECT_EQ(card->assignedTask->currentProgress, 5);

  // The completed card is still there 2.1 seconds after the tap and gone by 2.3. The card pointer
  // must not be used past that point.
  session->Advance(2.1);
  EXPECT_EQ(All<TaskListViewItem>().size(), 1u);
  session->Advance(0.2);
  EXPECT_TRUE(All<TaskListViewItem>().empty());
  // The list was left empty: the create-task card is back.
  EXPECT_FALSE(All<CreateTaskPanel>().empty());
}

TEST_F(TaskScreens, MissingIconAndUnreadableDeadlineKeepTheCardUsable) {
  TaskListViewItem* card = nullptr;
  session->Act([&] {
    // The person field joins relationship, name and picture number with bars. Picture 999 ends up
    // as avatar_24, and the deadline 1 day, 14 hours and 59 minutes ahead shows as "1d 14h".
    TaskToDo task(40, "Friend|Anna|999", DateTime(2025, 1, 6, 9, 0, 0).ToStored(),
                  DateTime(2025, 1, 7, 23, 59, 0).ToStored(), "", 0, 3, "-1|-1");
    card = session->Scene()->Instantiate<TaskListViewItem>(
        AppManager::instance->templateHolder->SimpleTaskP, nullptr);
    card->UpdateTaskUI(task);
  });
  EXPECT_EQ(card->personIcon->image->sprite, "avatar_24");
  EXPECT_EQ(Text(card->txtPersonNameLabel), "Anna");
  EXPECT_EQ(Text(card->timeLeftTxt), "1d 14h");

  // A deadline that is no date shows no time left (the task itself keeps running).
  session->Act([&] {
    TaskToDo task(41, "Mom||1", "x", "not a date", "", 0, 3, "-1|-1");
    card = session->Scene()->Instantiate<TaskListViewItem>(
        AppManager::instance->templateHolder->SimpleTaskP, nullptr);
    card->UpdateTaskUI(task);
  });
  EXPECT_EQ(Text(card->timeLeftTxt), "");
  EXPECT_EQ(Text(card->txtTaskProgress), "0/3");
}

TEST_F(TaskScreens, NobodySelectedIsRefusedLoggedAndNothingStored) {
  session->Logger().Drain();
  session->Act([&] {
    auto& screen = Screen();
    screen.SetDefaultData();
    // Must follow SetDefaultData, which leaves a person selected.
    screen.chosenHugPerson = HugPerson::None;
    screen.OnClick_CreateTask();
  });
  auto windows = All<NotificationModalWindow>();
  // Stops the test here if the count is wrong, since the next lines read the first window.
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Text(windows[0]->notifBodyTxt), "You need to choose hug person to create task.");
  EXPECT_EQ(Text(windows[0]->notifHeaderTxt), "Notification");
  bool logged = false;
  for (const auto& line : session->Logger().Drain())
    logged |= line.find("You need to choose hug person to create task.") != std::string::npos;
  EXPECT_TRUE(logged);
  session->Act([&] { EXPECT_EQ(MM::GetTasks(), ""); });
}

namespace {
// Opens a popup with the given week and level gains and returns the last one found. The scene owns
// it. The final 0.6 is the same for each caller, and the tests' first look at 0.55 seconds falls
// just before it.
ExpGainPanel* Popup(Session& s, int toWeek, int toLevel, int weekStars, int weekGoal,
                    std::vector<int> levels, int level, int levelExp) {
  ExpGainPanel* panel = nullptr;
  s.Act([&] {
    AppManager::instance->templateHolder->CreateTaskCompletedPanel(
        toWeek, toLevel, 1, weekStars, weekGoal, levels, level, levelExp, 0.6f);
    auto all = s.Scene()->FindAll<ExpGainPanel>();
    panel = all.back();
  });
  return panel;
}
}  // namespace

TEST_F(TaskScreens, PopupWithOneWeekStarCountsTwoStepsAndNeedsNoPause) {
  session->Logger().Drain();
  ExpGainPanel* p = Popup(*session, 1, 0, 3, 35, {100, 104}, 1, 0);
  // At 0.55 seconds the count still reads 0; a quarter of a second later, at 0.8, it must have
  // reached the single star and the button must be usable.
  session->Advance(0.55);
  EXPECT_EQ(Text(p->expTxt), "0");
  EXPECT_EQ(Text(p->WeekLevelNameAndGain), "Week 1");
  session->Advance(0.25);
  EXPECT_EQ(Text(p->expTxt), "1");
  EXPECT_TRUE(p->buttonOkay->active);
  bool logged = false;
  for (const auto& line : session->Logger().Drain())
    logged |= line.find("Part 1 passed") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(TaskScreens, PopupWithoutWeekGainWaitsTheStartDelayBeforeTheLevel) {
  // With no week gain the popup opens on the level heading at once, yet the count stays at 0 at
  // 0.55 seconds and reaches 3 by 1.05.
  ExpGainPanel* p = Popup(*session, 0, 3, 35, 35, {100, 104}, 1, 10);
  EXPECT_EQ(Text(p->WeekLevelNameAndGain), "Level 1");
  session->Advance(0.55);
  EXPECT_EQ(Text(p->expTxt), "0");
  session->Advance(0.5);
  EXPECT_EQ(Text(p->expTxt), "3");
  EXPECT_TRUE(p->buttonOkay->active);
}

// What a popup shows and plays once its count is over, and the cues it played.
std::string PopupEnd(Session& s, ExpGainPanel& p, size_t cuesFrom) {
  size_t next = 0;
  std::string cues;
  for (const auto& c : s.Sound().Since(cuesFrom, &next)) cues += c + " ";
  return fmt::format(
      "{} +{} bar={:.4f} sprite={} week={} level={} okay={} decor={} L{} {} counted={} | {}",
      p.WeekLevelNameAndGain->text->text, p.expTxt->text->text, p.progressBar->image->fill,
      p.person_calendarImage->image->sprite, p.weekPassedTxt->active, p.levelPassedTxt->active,
      p.buttonOkay->active, p.decorCircle->active, p.currentLevel, p.currentLevelExp, p.counted,
      cues);
}

// A tap on the popup at any moment of its count ends it as the whole count would: the same
// figures, signs and cues, only at once.
TEST_F(TaskScreens, SkippedPopupEndsAsTheWholeCountWould) {
  struct Case {
    int toWeek, toLevel, weekStars, weekGoal, level, levelExp;
    double tapAfter;
  };
  const std::vector<int> levels = {100, 104, 108, 112};
  const Case cases[] = {
      {10, 0, 5, 35, 1, 0, 0.7},     // the week only, tapped in its first steps
      {5, 17, 30, 35, 1, 95, 0.7},   // the week passed, then one level-up
      {5, 17, 30, 35, 1, 95, 1.5},   // tapped in the pause between the week and the level
      {0, 230, 35, 35, 1, 10, 0.2},  // two level-ups, tapped in the start delay
      {0, 230, 35, 35, 1, 10, 7.0},  // tapped in the second level-up's pause
      {0, 0, 35, 35, 1, 0, 0.7},     // nothing to count: the tap is nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}+{} tapped after {} s", c.toWeek, c.toLevel, c.tapAfter));
    size_t cues = 0;
    session->Sound().Since(SIZE_MAX, &cues);
    ExpGainPanel* whole =
        Popup(*session, c.toWeek, c.toLevel, c.weekStars, c.weekGoal, levels, c.level, c.levelExp);
    session->Advance(60);
    const std::string counted = PopupEnd(*session, *whole, cues);
    EXPECT_TRUE(whole->buttonOkay->active);
    session->Act([&] { whole->OnClick_ClosePanel(); });
    session->Advance(1);

    session->Sound().Since(SIZE_MAX, &cues);
    ExpGainPanel* skipped =
        Popup(*session, c.toWeek, c.toLevel, c.weekStars, c.weekGoal, levels, c.level, c.levelExp);
    session->Advance(c.tapAfter);
    session->Act([&] { skipped->OnClick_SkipCounting(); });
    EXPECT_EQ(PopupEnd(*session, *skipped, cues), counted);
    // Nothing is left to run: later frames change nothing and play nothing.
    size_t after = 0;
    session->Sound().Since(SIZE_MAX, &after);
    session->Advance(60);
    EXPECT_EQ(PopupEnd(*session, *skipped, after), PopupEnd(*session, *skipped, SIZE_MAX));
    session->Act([&] { skipped->OnClick_ClosePanel(); });
    session->Advance(1);
  }
}

TEST(ExpGainBar, AboveNinetyNinePercentIsFull) {
  // 114/115 is about 0.991 and is rounded up to a full bar; 69/70 is about 0.986 and stays as it
  // is.
  EXPECT_FLOAT_EQ(ExpGainPanel::BarRatio(114.f / 115.f), 1.f);
  EXPECT_FLOAT_EQ(ExpGainPanel::BarRatio(69.f / 70.f), 69.f / 70.f);
}

TEST(ExpGainBar, BeyondTheTableTheLastRequirementCounts) {
  ExpGainPanel p;
  // Levels index the table from zero, so level 1 reads 104. Level 7 is past the end and falls back
  // to the last entry, 108.
  p.levelRequirements = {100, 104, 108};
  EXPECT_FLOAT_EQ(p.Requirement(1), 104);
  EXPECT_FLOAT_EQ(p.Requirement(7), 108);
}
