/*
 * Shows weekly progress on a card and in a panel, and plays the animated count of gained
 * experience. The card copies figures from the live level and hands them to the panel, which picks
 * one of two looks by whether the week was passed. The popup is a state machine: SetValuesAndStart
 * loads the amounts and resets the stage, and Advance moves the count from wait to wait. Counting
 * sleeps for each wait, while a skip calls Advance in a loop without sleeping. Both share the same
 * stage and figures, so only one may run at a time.
 */
#include "ui/WeekPanels.h"

#include <limits>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "game/GameContext.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "ui/Cues.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"

using kinwell::engine::Animation;
using kinwell::engine::Animations;
using kinwell::engine::GameObject;
using kinwell::engine::Routine;
using kinwell::engine::WaitSeconds;

// ---- week card ----

void WeekTaskBox::Awake() { UpdateData(); }

// Copies the live figures into the card's fields, which OnClick_OpenWeekTask later passes on.
// Without a live level the fields and texts keep their last values, though the call is still
// counted in updates.
void WeekTaskBox::UpdateData() {
  ++updates;
  const LevelProgress* level = GameContext::LiveLevel();
  if (!level) return;
  const LevelProgress& lp = *level;
  currentWeekExp = lp.currentWeekStarsExperience;
  goalWeekExp = lp.currentWeekGoal;
  currentWeekIndex = lp.currentWeekIndex;
  endorphinesReward = static_cast<int32_t>(lp.WeekReward(currentWeekIndex));
  taskui::SetText(progressTxt, fmt::format("{0}/{1}", currentWeekExp, goalWeekExp));
  RefreshTimeLeft();
  taskui::SetText(endorphinesRewardTxt, fmt::format("+ {0} e", endorphinesReward));
  // The cast comes before the division: 30 of 40 gives 0.75, where whole numbers would give 0. A
  // goal of 0 shows an empty bar instead of dividing by zero.
  taskui::SetFill(progressBarImg, goalWeekExp != 0 ? static_cast<float>(currentWeekExp) /
                                                         static_cast<float>(goalWeekExp)
                                                   : 0.f);
  // Asked of the level and not worked out from the two figures above, because a week can count as
  // passed by a rule other than the present goal.
  weekPassed = lp.IsWeekPassed();
  taskui::Show(panelCompleted, weekPassed);
}

// Kept apart from UpdateData so the remaining time can be renewed without reading the level.
void WeekTaskBox::RefreshTimeLeft() {
  taskui::SetText(timeLeftTxt, GetTimeLeftTillNextWeek(true));
  taskui::SetText(timeLeft_OnCompletedTxt, GetTimeLeftTillNextWeek(false));
}

std::string WeekTaskBox::GetTimeLeftTillNextWeek(bool long_t) {
  const auto span = ClassCollection::CalculateEndOfThisWeek() - kinwell::engine::Now();
  // The cast drops the fraction: 2.9 days is shown as 2, and the hours are printed beside it.
  const int days = static_cast<int>(span.TotalDays());
  const int hours = span.Hours();
  return long_t ? fmt::format("{0} days {1} hours", days, hours)
                : fmt::format("{0}d {1}h", days, hours);
}

void WeekTaskBox::OnClick_OpenWeekTask() {
  Cues::ButtonClick();
  Cues::ShowModal();
  if (!weekTask) return;
  const LevelProgress* level = GameContext::LiveLevel();
  // The index starts at 0 and the displayed week at 1, so index 3 opens as "Week: 4". With no live
  // level, the index from the last update serves.
  const int week = level ? level->currentWeekIndex + 1 : currentWeekIndex + 1;
  weekTask->OpenWeekTaskPanel(week, currentWeekExp, goalWeekExp, endorphinesReward, weekPassed);
}

// ---- week panel ----

void UI_WeekTask::OpenWeekTaskPanel(int weekNumber, int currentProgress, int totalReqProgress,
                                    int reward, bool weekCompleted) {
  // An earlier close still waiting to hide a look must not hide the panel shown now.
  StopAllRoutines();
  BlockInput(mainScreen);
  // The branch below only chooses which look's widgets these point to, so the texts and the bar
  // are filled by one piece of code for both looks.
  GameObject *number, *progress, *rewardTxt, *bar;
  if (weekCompleted) {
    taskui::Show(weekTaskpanel_passed, true);
    Animations::Restart("weekTaskCompletedPanel_open", gameObject);
    taskui::Restart(weekTaskCompleted_fadeIn);
    number = out_weekNumberTxt, progress = out_progressTxt, rewardTxt = out_rewardTxt,
    bar = out_expProgressBar;
  } else {
    taskui::Show(weekTaskpanel_inProgress, true);
    Animations::Restart("weekTaskOpenedPanel_open", gameObject);
    taskui::Restart(weekTaskInProgress_fadeIn);
    number = in_weekNumberTxt, progress = in_progressTxt, rewardTxt = in_rewardTxt,
    bar = in_expProgressBar;
  }
  taskui::SetText(number, fmt::format("Week: {0}", weekNumber));
  taskui::SetText(progress, fmt::format("{0}/{1}", currentProgress, totalReqProgress));
  taskui::SetText(rewardTxt, fmt::format("+ {0} e", reward));
  taskui::SetFill(bar, totalReqProgress != 0 ? static_cast<float>(currentProgress) /
                                                   static_cast<float>(totalReqProgress)
                                             : 0.f);
}

void UI_WeekTask::OnClick_ClosePanel() {
  // Which look is open is not stored anywhere; it is read from the active flag of the in-progress
  // one, and anything else is closed as the completed look.
  const bool inProgress = weekTaskpanel_inProgress && weekTaskpanel_inProgress->active;
  BlockInput(mainScreen);
  if (inProgress) {
    Animations::Restart("weekTaskOpenedPanel_close", gameObject);
    taskui::Backwards(weekTaskInProgress_fadeIn);
  } else {
    Animations::Restart("weekTaskCompletedPanel_close", gameObject);
    taskui::Backwards(weekTaskCompleted_fadeIn);
  }
  // Must come before StartRoutine, or it would stop the hide just started. It also drops a hide
  // left from an earlier close, so repeated taps leave one waiting.
  StopAllRoutines();
  StartRoutine(HideLater(inProgress ? weekTaskpanel_inProgress : weekTaskpanel_passed));
}

// Keeps the look active while its closing animation plays, then hides it. The Ref is taken by
// value, so the coroutine owns its copy across the wait.
Routine UI_WeekTask::HideLater(kinwell::engine::Ref<GameObject> look) {
  co_await WaitSeconds{defaultTimeDelayToDisable};
  taskui::Show(look, false);
}

// ---- experience popup ----

void ExpGainPanel::Awake() {
  taskui::SetText(WeekLevelNameAndGain, "Week 0");
  taskui::SetText(expTxt, "0");
  taskui::SetFill(progressBar, 0);
  taskui::Show(weekPassedTxt, false);
  // Stays hidden until the count reaches its End stage.
  taskui::Show(buttonOkay, false);
  taskui::Show(decorCircle, false);
}

// Loads one count and starts it. The amounts become floats because the count moves in fractional
// steps, 0.5 by default.
void ExpGainPanel::SetValuesAndStart(int32_t toWeek, int32_t toLevel, int32_t week,
                                     int32_t weekCurrentExp, int32_t weekGoal,
                                     const std::vector<int32_t>& requirements, int32_t level,
                                     int32_t levelExp, float delay) {
  Cues::ShowModal();
  // When no icon is found for the saved id, the sprite name set before is kept.
  if (templates)
    if (auto icon =
            templates->GetProperPersonSpriteById(MemoryManager_Core::GetSavedPersonIconId()))
      personProfileSprite = icon->sprite;
  Animations::Restart("task_complete_panel_show", gameObject);
  taskui::Show(weekPassedTxt, false);
  taskui::Show(levelPassedTxt, false);
  taskui::Show(buttonOkay, false);
  expToWeek = static_cast<float>(toWeek);
  expToLevel = static_cast<float>(toLevel);
  currentWeek = week;
  currWeekCurrentExp = static_cast<float>(weekCurrentExp);
  currentWeekGoal = static_cast<float>(weekGoal);
  levelRequirements = requirements;
  currentLevel = level;
  currentLevelExp = static_cast<float>(levelExp);
  startDelay = delay;
  counted = 0;
  stage_ = Stage::WeekStart;
  // A count still running has to stop before a new one starts; two routines would both advance the
  // same stage and take steps twice as fast.
  StopRoutine(counting_);
  counting_ = StartRoutine(Counting());
}

// The table is indexed by level from 0 and its last entry serves all higher levels. With {10, 20,
// 40}, level 1 needs 20 and level 7 needs 40.
float ExpGainPanel::Requirement(int32_t level) const {
  // Without a table there is no level to reach: the experience is only counted.
  if (levelRequirements.empty()) return std::numeric_limits<float>::max();
  // Done before the cast to size_t, where a negative level would turn into a huge number and pick
  // the last entry instead of the first.
  if (level < 0) level = 0;
  const size_t i = std::min(static_cast<size_t>(level), levelRequirements.size() - 1);
  const int32_t req = levelRequirements[i];
  // An entry of 0 or less would make the bar's division meaningless, so it counts as a level that
  // is out of reach, and the bar stays practically empty.
  return req > 0 ? static_cast<float>(req) : std::numeric_limits<float>::max();
}

void ExpGainPanel::Logged(const std::string& line) const {
  if (useLogs) kinwell::engine::Log().Info(line);
}

// A wait of 0 is a valid wait and keeps the routine going; only a negative one ends it.
Routine ExpGainPanel::Counting() {
  for (double wait = Advance(); wait >= 0; wait = Advance()) co_await WaitSeconds{wait};
}

// A break moves on to the next stage within the same call, and a return hands back a wait. Each
// week or level step is preceded by a returned wait, so a single call ends even with a step of 0.
// The stage is set before returning, which lets the next call, from the routine or from a skip,
// resume at the right place.
double ExpGainPanel::Advance() {
  const float step = oneIterationChange;
  for (;;) {
    switch (stage_) {
      case Stage::WeekStart:
        // With nothing to add to the week, its part is passed over and startDelay stays unspent
        // for the level part.
        if (expToWeek <= 0) {
          stage_ = Stage::LevelStart;
          break;
        }
        taskui::SetText(WeekLevelNameAndGain, fmt::format("Week {0}", currentWeek));
        taskui::SetSprite(person_calendarImage, calendarSprite);
        taskui::SetText(expTxt, fmt::format("{}", counted));
        expFrom = currWeekCurrentExp;
        expFull = currentWeekGoal;
        taskui::SetFill(progressBar, expFull != 0 ? BarRatio(expFrom / expFull) : 0.f);
        taskui::Show(decorCircle, false);
        stage_ = Stage::WeekDelayed;
        return startDelay;
      case Stage::WeekDelayed:
        // The delay is spent once: after the week part used it, LevelStart returns 0.
        startDelay = 0;
        stage_ = Stage::WeekLoop;
        break;
      case Stage::WeekLoop:
        if (expToWeek > 0) {
          stage_ = Stage::WeekStep;
          return iterationsDelay;
        }
        Logged("Part 1 passed");
        // The pause leaves the week's last figures readable, and is taken only if a level part
        // follows.
        if (expToLevel > 0) {
          stage_ = Stage::WeekToLevel;
          return kWeekToLevelPause;
        }
        stage_ = Stage::LevelStart;
        break;
      case Stage::WeekStep:
        // A gain of 2 takes four steps of 0.5. The counter is cut to whole numbers, so it shows 0,
        // 1, 1, 2. It is not reset for the level part: 2 for the week and 3 for the level end at
        // 5.
        expToWeek -= step;
        counted += step;
        taskui::SetText(expTxt, std::to_string(static_cast<int>(counted)));
        expFrom += step;
        // From 9 with a goal of 10, the second step of 0.5 reaches the goal and brings up the
        // sign.
        if (expFull <= expFrom) {
          taskui::Show(weekPassedTxt, true);
          taskui::Restart(weekPassedAnim);
        }
        taskui::SetFill(progressBar, expFull != 0 ? BarRatio(expFrom / expFull) : 0.f);
        stage_ = Stage::WeekLoop;
        break;
      case Stage::WeekToLevel:
        taskui::Show(weekPassedTxt, false);
        stage_ = Stage::LevelStart;
        break;
      case Stage::LevelStart:
        if (expToLevel <= 0) {
          stage_ = Stage::End;
          break;
        }
        taskui::SetText(WeekLevelNameAndGain, fmt::format("Level {0}", currentLevel));
        taskui::SetSprite(person_calendarImage, personProfileSprite);
        // With 5 gained of 20 needed the bar starts at a quarter.
        taskui::SetFill(progressBar, BarRatio(currentLevelExp / Requirement(currentLevel)));
        taskui::Show(decorCircle, true);
        stage_ = Stage::LevelLoop;
        return startDelay;
      case Stage::LevelLoop:
        if (expToLevel > 0) {
          stage_ = Stage::LevelStep;
          return iterationsDelay;
        }
        stage_ = Stage::End;
        break;
      case Stage::LevelStep: {
        const float req = Requirement(currentLevel);
        // A pass either adds a step or raises the level, never both, so levelling up uses none of
        // the remaining gain. At 9 of 10 with 2 to add, two steps fill the level, the next pass
        // raises it, and two more steps bring the new level to 1.
        if (currentLevelExp < req) {
          expToLevel -= step;
          currentLevelExp += step;
          counted += step;
          taskui::SetText(expTxt, std::to_string(static_cast<int>(counted)));
          taskui::SetFill(progressBar, BarRatio(currentLevelExp / req));
          stage_ = Stage::LevelLoop;
          break;
        }
        ++currentLevel;
        // Progress restarts from nothing for the new level, while the bar stays as it was during
        // the pause and is emptied in LevelUpDone.
        currentLevelExp = 0;
        taskui::SetText(WeekLevelNameAndGain, fmt::format("Level {0}", currentLevel));
        taskui::Show(levelPassedTxt, true);
        taskui::Restart(levelPassedAnim);
        taskui::Restart(levelGainedAnim);
        Cues::LevelUp();
        stage_ = Stage::LevelUpDone;
        return kLevelUpPause;
      }
      case Stage::LevelUpDone:
        taskui::SetFill(progressBar, 0);
        taskui::Show(levelPassedTxt, false);
        // Back to the loop, so one gain can lift the player through several levels.
        stage_ = Stage::LevelLoop;
        break;
      case Stage::End:
        Logged("Entire experience gain part is over");
        taskui::Show(buttonOkay, true);
        taskui::Restart(buttonOkayAnim);
        stage_ = Stage::Done;
        return -1;
      // Further calls after the end change nothing and keep reporting that the count is over.
      case Stage::Done:
        return -1;
    }
  }
}

void ExpGainPanel::OnClick_SkipCounting() {
  // Done is also the stage before the first SetValuesAndStart, so a tap with no count loaded does
  // nothing.
  if (stage_ == Stage::Done || closing) return;
  // The routine is stopped first because the loop below advances the same stage and figures.
  StopRoutine(counting_);
  // A count that does not end (a layout's step of 0) or one of millions of steps goes on
  // in time from where this left it.
  constexpr int kMostSteps = 1'000'000;
  // The returned waits are ignored, which is what makes the count immediate. A gain of 100 at 0.5
  // a step needs about 200 calls, far below the limit.
  for (int i = 0; i < kMostSteps; ++i)
    if (Advance() < 0) return;
  // The stage and figures are members, so the new routine picks up mid-count and does not start
  // over.
  counting_ = StartRoutine(Counting());
}

void ExpGainPanel::OnClick_ClosePanel() {
  // The flag lets only the first tap through, so the modal is hidden and the destruction scheduled
  // once. It also turns off skipping while the popup leaves.
  if (closing) return;
  closing = true;
  Animations::PlayForward("task_complete_panel_hide", gameObject);
  Cues::ButtonClick();
  Cues::HideModal();
  MemoryManager_Addon_1_Endorphins::PlayEndBarAnimation();
  // Destroying waits kDestroyDelay, 0.7 seconds, to leave time for the hide animation started
  // above.
  Invoke([this] { taskui::DestroyObject(gameObject); }, kDestroyDelay);
}

// These tables tie names to members: Ref for links to objects, Field for plain values and Action
// for methods. ExpGainPanel's table omits levelRequirements, the week's current experience and its
// goal, which SetValuesAndStart fills for each count.
KINWELL_CLASS_TABLE(WeekTaskBox,
                    .Ref("progressTxt", &WeekTaskBox::progressTxt)
                        .Ref("weekTask", &WeekTaskBox::weekTask)
                        .Ref("timeLeftTxt", &WeekTaskBox::timeLeftTxt)
                        .Ref("timeLeft_OnCompletedTxt", &WeekTaskBox::timeLeft_OnCompletedTxt)
                        .Ref("endorphinesRewardTxt", &WeekTaskBox::endorphinesRewardTxt)
                        .Ref("progressBarImg", &WeekTaskBox::progressBarImg)
                        .Ref("panelCompleted", &WeekTaskBox::panelCompleted)
                        .Ref("openButton", &WeekTaskBox::openButton)
                        .Field("currentWeekExp", &WeekTaskBox::currentWeekExp)
                        .Field("goalWeekExp", &WeekTaskBox::goalWeekExp)
                        .Field("currentWeekIndex", &WeekTaskBox::currentWeekIndex)
                        .Field("endorphinesReward", &WeekTaskBox::endorphinesReward)
                        .Field("weekPassed", &WeekTaskBox::weekPassed)
                        .Field("updates", &WeekTaskBox::updates)
                        .Action("UpdateData", &WeekTaskBox::UpdateData)
                        .Action("OnClick_OpenWeekTask", &WeekTaskBox::OnClick_OpenWeekTask))

KINWELL_CLASS_TABLE(UI_WeekTask,
                    .Field("defaultTimeDelayToDisable", &UI_WeekTask::defaultTimeDelayToDisable)
                        .Ref("mainScreen", &UI_WeekTask::mainScreen)
                        .Ref("weekTaskpanel_inProgress", &UI_WeekTask::weekTaskpanel_inProgress)
                        .Ref("weekTaskpanel_passed", &UI_WeekTask::weekTaskpanel_passed)
                        .Ref("weekTaskInProgress_fadeIn", &UI_WeekTask::weekTaskInProgress_fadeIn)
                        .Ref("weekTaskCompleted_fadeIn", &UI_WeekTask::weekTaskCompleted_fadeIn)
                        .Ref("in_weekNumberTxt", &UI_WeekTask::in_weekNumberTxt)
                        .Ref("in_progressTxt", &UI_WeekTask::in_progressTxt)
                        .Ref("in_rewardTxt", &UI_WeekTask::in_rewardTxt)
                        .Ref("in_expProgressBar", &UI_WeekTask::in_expProgressBar)
                        .Ref("out_weekNumberTxt", &UI_WeekTask::out_weekNumberTxt)
                        .Ref("out_progressTxt", &UI_WeekTask::out_progressTxt)
                        .Ref("out_rewardTxt", &UI_WeekTask::out_rewardTxt)
                        .Ref("out_expProgressBar", &UI_WeekTask::out_expProgressBar)
                        .Action("OpenWeekTaskPanel", &UI_WeekTask::OpenWeekTaskPanel)
                        .Action("OnClick_ClosePanel", &UI_WeekTask::OnClick_ClosePanel))

KINWELL_CLASS_TABLE(ExpGainPanel,
                    .Ref("WeekLevelNameAndGain", &ExpGainPanel::WeekLevelNameAndGain)
                        .Ref("expTxt", &ExpGainPanel::expTxt)
                        .Ref("progressBar", &ExpGainPanel::progressBar)
                        .Ref("person_calendarImage", &ExpGainPanel::person_calendarImage)
                        .Field("calendarSprite", &ExpGainPanel::calendarSprite)
                        .Field("personProfileSprite", &ExpGainPanel::personProfileSprite)
                        .Ref("weekPassedTxt", &ExpGainPanel::weekPassedTxt)
                        .Ref("levelPassedTxt", &ExpGainPanel::levelPassedTxt)
                        .Ref("buttonOkay", &ExpGainPanel::buttonOkay)
                        .Ref("decorCircle", &ExpGainPanel::decorCircle)
                        .Ref("skipArea", &ExpGainPanel::skipArea)
                        .Ref("weekPassedAnim", &ExpGainPanel::weekPassedAnim)
                        .Ref("levelPassedAnim", &ExpGainPanel::levelPassedAnim)
                        .Ref("levelGainedAnim", &ExpGainPanel::levelGainedAnim)
                        .Ref("buttonOkayAnim", &ExpGainPanel::buttonOkayAnim)
                        .Field("expToWeek", &ExpGainPanel::expToWeek)
                        .Field("expToLevel", &ExpGainPanel::expToLevel)
                        .Field("currentWeek", &ExpGainPanel::currentWeek)
                        .Field("currentLevel", &ExpGainPanel::currentLevel)
                        .Field("currentLevelExp", &ExpGainPanel::currentLevelExp)
                        .Field("startDelay", &ExpGainPanel::startDelay)
                        .Field("iterationsDelay", &ExpGainPanel::iterationsDelay)
                        .Field("oneIterationChange", &ExpGainPanel::oneIterationChange)
                        .Field("useLogs", &ExpGainPanel::useLogs)
                        .Action("OnClick_ClosePanel", &ExpGainPanel::OnClick_ClosePanel)
                        .Action("OnClick_SkipCounting", &ExpGainPanel::OnClick_SkipCounting))
