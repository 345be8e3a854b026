/*
 * Fills a complex task's card from its record and animates its progress and its removal.
 * UpdateTaskUI writes the card at once and stores the required total. OnChange_UpdateTaskUI sums
 * only the current hugs again and relies on that stored total, then starts a routine that creeps
 * the bar up to the new value. StartShrinkProcess plays the two leaving animations and then
 * destroys the card; from its start on, taps no longer open the task.
 */
#include "ui/C_TaskItem.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/Cues.h"
#include "ui/MultiTaskOpened.h"
#include "ui/TaskUiWidgets.h"
#include "ui/UI_Manager.h"

using kinwell::engine::DateTime;
using kinwell::engine::Log;
using kinwell::engine::Routine;
using kinwell::engine::TimeSpan;
using kinwell::engine::WaitSeconds;

void C_TaskItem::FillNameAndTime(const std::shared_ptr<ComplexTask>& task) {
  // A null task still replaces the stored record, while the labels keep what they last showed.
  currentComplexTask = task;
  if (!task) return;
  const bool unnamed = task->taskName.empty();
  taskui::Show(defaultTaskName, unnamed);
  taskui::Show(customTaskName, !unnamed);
  if (!unnamed) taskui::SetText(customTaskName, task->taskName);

  // Both dates must parse. Otherwise the span becomes zero and startTime and endTime keep their
  // earlier values; the time left is refreshed either way.
  const auto start = DateTime::ParseStored(task->taskStartTime);
  const auto end = DateTime::ParseStored(task->taskExpirationTime);
  if (start && end) {
    startTime = *start;
    endTime = *end;
    totalTaskTime = endTime - startTime;
  } else {
    totalTaskTime = TimeSpan();
    Log().Warning(fmt::format("Complex task {0}: its times are not dates; the card shows no span",
                              task->taskID));
  }
  RefreshTimeLeft();
}

// The time left counts down as the opened task's does (the whole span never changes, so it
// told nothing of how long was left).
void C_TaskItem::RefreshTimeLeft() {
  if (currentComplexTask) taskui::SetText(timeRemaining, TimeLeftText(*currentComplexTask));
}

std::string C_TaskItem::TimeLeftText(const ComplexTask& task) {
  // Days to the last day and the hours left of today.
  int days = 0;
  // An end date that does not parse leaves the days at 0, while the hours left of today still
  // show.
  if (auto end = DateTime::ParseStored(task.taskExpirationTime))
    days = ClassCollection::CalculateDaysTillCertainDate(*end);
  return fmt::format("{0}d {1}h", days, ClassCollection::TimeTillNextDay().Hours());
}

void C_TaskItem::UpdateTaskUI(const std::shared_ptr<ComplexTask>& task) {
  FillNameAndTime(task);
  if (!task) return;
  totalReqProgress = CalculateTotalHugs(*task);
  SetProgress(static_cast<int>(CalculateCurrentHugs(*task)), totalReqProgress);
}

void C_TaskItem::OnChange_UpdateTaskUI(const std::shared_ptr<ComplexTask>& task) {
  FillNameAndTime(task);
  if (!task) return;
  const float current = CalculateCurrentHugs(*task);
  // The text and bar jump to the new value here, and the routine below then replays the last hug
  // on the bar. With 3 of 10 hugs it gets 2 and 3 as its ends.
  SetProgress(static_cast<int>(current), totalReqProgress);
  // A running bar animation is not cancelled: both step the same shredded position.
  StartRoutine(ProgressChanger(current - 1, current));
}

void C_TaskItem::OnClick_OpenComplexTask() {
  // A completed task's card is on its way out.
  if (shrinking_) return;
  Cues::ShowBottomView();
  Cues::ButtonClick();
  if (multiTaskOpened) multiTaskOpened->OpenComplexTask(currentComplexTask, this);
}

std::string C_TaskItem::ProperTimeDisplay(TimeSpan timeLeft) {
  return fmt::format("{0}d {1}h", timeLeft.Days(), timeLeft.Hours());
}

float C_TaskItem::CalculateTotalHugs(const ComplexTask& cc) {
  float sum = 0;
  // Empty sub-task slots are skipped, so they add nothing to the sum; a task without sub-tasks
  // gives 0.
  for (const auto& sub : cc.components)
    if (sub) sum += static_cast<float>(sub->totalReqProgress);
  return sum;
}

float C_TaskItem::CalculateCurrentHugs(const ComplexTask& cc) {
  float sum = 0;
  for (const auto& sub : cc.components)
    if (sub) sum += static_cast<float>(sub->currentProgress);
  return sum;
}

void C_TaskItem::SetProgress(int currentHugs, float totalHugs) {
  taskui::SetText(progress, fmt::format("{0}/{1}", currentHugs, totalHugs));
  // With 3 hugs of 10 the bar is filled to 0.3. A total of 0 gives an empty bar instead of a
  // division by zero.
  taskui::SetFill(progressBar, totalHugs > 0 ? static_cast<float>(currentHugs) / totalHugs : 0.f);
}

// Moves the bar in small steps and waits iterationsDelay after each one. From 2 to 3 with the
// default step of 0.075 it takes 14 steps, as 13 reach only 2.975, and the position ends near
// 3.05.
Routine C_TaskItem::ProgressChanger(float currentPr, float newTargetProgress) {
  currentProgress = currentPr;
  if (currentPr == newTargetProgress) {
    currentProgress = newTargetProgress;
    co_return;
  }
  const auto bar = [this] {
    taskui::SetFill(progressBar, totalReqProgress > 0 ? shreddedCurrProg / totalReqProgress : 0.f);
  };
  // The position is kept between runs, and only a position of 0 is seeded from currentPr. A later
  // run therefore goes on from where the bar stopped, not from its own start value.
  if (shreddedCurrProg == 0) shreddedCurrProg = currentPr;
  bar();
  while (shreddedCurrProg < newTargetProgress) {
    shreddedCurrProg += iterationsAdding;
    bar();
    co_await WaitSeconds{iterationsDelay};
  }
  bar();
  currentProgress = newTargetProgress;
}

void C_TaskItem::StartShrinkProcess() {
  // One removal per card, however often the completion is reached.
  if (shrinking_) return;
  shrinking_ = true;
  Log().Info("StartShrinkProcess() called");
  StartRoutine(ShrinkRoutine());
}

// With the default delays the swipe starts at once, the shrink after 1.8 seconds and the
// destruction about 2.2 seconds after the start.
Routine C_TaskItem::ShrinkRoutine() {
  if (swipeOutPanel) swipeOutPanel->Restart();
  co_await WaitSeconds{delayBetweenAnimations};
  if (shrinkPanel) shrinkPanel->Restart();
  co_await WaitSeconds{delayBeforeDestruction};
  // Both stores are read only now, after the animations, so the finished task must have left
  // complexTasks by this time for the create card to appear. One remaining task of either kind
  // keeps it away.
  if (MemoryManager_Core::tasks.empty() && MemoryManager_Core::complexTasks.empty() && mainScreen)
    mainScreen->Create_CreateTaskPanel_WithAnimation();
  // Destruction comes last because the lines above still read this card's members.
  if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(gameObject);
}

KINWELL_CLASS_TABLE(C_TaskItem,
                    .Field("totalReqProgress", &C_TaskItem::totalReqProgress)
                        .Ref("mainScreen", &C_TaskItem::mainScreen)
                        .Ref("multiTaskOpened", &C_TaskItem::multiTaskOpened)
                        .Field("currentProgress", &C_TaskItem::currentProgress)
                        .Field("shreddedCurrProg", &C_TaskItem::shreddedCurrProg)
                        .Field("iterationsAdding", &C_TaskItem::iterationsAdding)
                        .Field("iterationsDelay", &C_TaskItem::iterationsDelay)
                        .Field("delayBetweenAnimations", &C_TaskItem::delayBetweenAnimations)
                        .Field("delayBeforeDestruction", &C_TaskItem::delayBeforeDestruction)
                        .Ref("defaultTaskName", &C_TaskItem::defaultTaskName)
                        .Ref("customTaskName", &C_TaskItem::customTaskName)
                        .Ref("timeRemaining", &C_TaskItem::timeRemaining)
                        .Ref("progress", &C_TaskItem::progress)
                        .Ref("progressBar", &C_TaskItem::progressBar)
                        .Ref("swipeOutPanel", &C_TaskItem::swipeOutPanel)
                        .Ref("shrinkPanel", &C_TaskItem::shrinkPanel)
                        .Action("OnClick_OpenComplexTask", &C_TaskItem::OnClick_OpenComplexTask)
                        .Action("StartShrinkProcess", &C_TaskItem::StartShrinkProcess)
                        .Action("SetProgress", &C_TaskItem::SetProgress))
