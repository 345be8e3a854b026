/*
 * Shows a simple task as a card with name, person, time left and progress bar, and takes hugs for
 * it through a button. UpdateTaskUI binds the card to a task record and fills the widgets; later
 * updates read that record again. A click goes to TasksManager first, then either animates the bar
 * and offers an undo or marks the card completed. StartShrinkProcess, handed over as a callback,
 * plays the card out and destroys it. The text follows the record at once, while the bar catches
 * up in small steps.
 */
#include "ui/TaskListViewItem.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "game/TasksManager.h"
#include "ui/Cues.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"
#include "ui/UI_UndoBar.h"

using kinwell::engine::DateTime;
using kinwell::engine::Routine;
using kinwell::engine::TimeSpan;
using kinwell::engine::WaitSeconds;

void TaskListViewItem::UpdateTaskUI(std::shared_ptr<TaskToDo> task) {
  if (!task) return;
  // The card stays bound to the first task it gets; later calls redraw that one.
  if (!assignedTask) assignedTask = std::move(task);
  UpdateTaskUI(*assignedTask);
}

void TaskListViewItem::UpdateTaskUI(const TaskToDo& task) {
  if (!assignedTask) {
    // The card shares the store's record so that a hug changes the loaded task in place.
    for (const auto& stored : MM::tasks)
      if (stored && (stored.get() == &task || stored->taskID == task.taskID)) {
        assignedTask = stored;
        break;
      }
    // A task that is not in MM::tasks gets a copy of its own, so the card does not depend on how
    // long the caller's object lives.
    if (!assignedTask) assignedTask = std::make_shared<TaskToDo>(task);
  }
  const TaskToDo& t = *assignedTask;
  ManageName(t);
  taskui::SetText(txtPersonToHug, ToString(t.hugPerson.relationship));
  taskui::SetText(txtPersonNameLabel, t.hugPerson.label);
  taskui::SetText(txtTaskProgress, fmt::format("{0}/{1}", t.currentProgress, t.totalReqProgress));
  // An unreadable start time falls back to a default DateTime instead of stopping the update.
  startTime = DateTime::ParseStored(t.taskStartTime).value_or(DateTime());
  const auto end = DateTime::ParseStored(t.taskExpirationTime);
  if (end) {
    endTime = *end;
    RefreshTimeLeft();
  } else {
    // A deadline that is no date never ends: no time left is shown rather than a count from
    // the year 1.
    timeLeft = TimeSpan();
    taskui::SetText(timeLeftTxt, "");
    kinwell::engine::Log().Warning(
        fmt::format("Task {0} has no readable deadline; its card shows no time left", t.taskID));
  }
  if (templates)
    if (auto icon = templates->GetProperPersonSpriteById(t.hugPerson.icon_id))
      taskui::SetSprite(personIcon, icon->sprite);
  currentProgress = static_cast<float>(t.currentProgress);
  totalReqProgress = static_cast<float>(t.totalReqProgress);
  SetProgressBarValues(currentProgress, totalReqProgress);
}

void TaskListViewItem::RefreshTimeLeft() {
  // endTime is only filled from a readable deadline, so without one it must not be counted from.
  // It is set in UpdateTaskUI, which has to run again when the deadline changes.
  if (!assignedTask || !DateTime::ParseStored(assignedTask->taskExpirationTime)) return;
  timeLeft = endTime - kinwell::engine::Now();
  taskui::SetText(timeLeftTxt, ProperTimeDisplayDaysHours(timeLeft, true));
}

void TaskListViewItem::ManageName(const TaskToDo& task) {
  const bool unnamed = task.taskName.empty();
  // Exactly one of the two name objects is asked to show, depending on whether the task has its
  // own name.
  taskui::Show(defaultTaskName, unnamed);
  taskui::Show(customTaskName, !unnamed);
  if (!unnamed) taskui::SetText(customTaskName, task.taskName);
}

void TaskListViewItem::SetProgressBarValues(int currentHugs, int totalHugs) {
  SetProgressBarValues(static_cast<float>(currentHugs), static_cast<float>(totalHugs));
}

void TaskListViewItem::SetProgressBarValues(float currentHugs, float totalHugs) {
  // 3 of 5 hugs fill the bar to 0.6. A total of zero gives an empty bar instead of a division by
  // zero.
  taskui::SetFill(progressBar, totalHugs > 0 ? currentHugs / totalHugs : 0.f);
}

float TaskListViewItem::BarFill() const {
  return progressBar && progressBar->image ? progressBar->image->fill : 0.f;
}

void TaskListViewItem::OnClick_AddProgress() {
  // A completed card stays visible while it shrinks, and clicks in that time must not add further
  // hugs.
  if (completed || !assignedTask) return;
  Cues::ButtonClick();
  // The hug is stored before anything else happens, so it survives the card going away.
  int64_t logged = 0;
  const bool done = TasksManager::AddHugToSimpleTask(
      *assignedTask, [this] { StartShrinkProcess(); }, &logged);
  if (UI_UndoBar* bar = undoBar) {
    if (done) {
      bar->Withdraw();  // its rewards have gone out
    } else {
      bar->Offer(
          {logged, assignedTask->taskID, ""},
          history::NameOf({assignedTask->hugPerson.relationship, assignedTask->hugPerson.label}));
    }
  }
  if (!done) {
    // Ends a bar run still going from the previous click, so two runs do not move the bar
    // together. This belongs to the unfinished branch alone, as it would also stop a ShrinkRoutine
    // that the callback had started.
    StopAllRoutines();
    const float now = static_cast<float>(assignedTask->currentProgress);
    barRoutine_ = StartRoutine(ProgressChanger(now - 1, now));
  } else {
    completed = true;
  }
  UpdateProgressTxtOnly();
}

Routine TaskListViewItem::ProgressChanger(float currentPr, float newTargetProgress) {
  currentProgress = currentPr;
  if (currentPr == newTargetProgress) {
    currentProgress = newTargetProgress;
    co_return;
  }
  // shreddedCurrProg is the value the bar shows and outlives a stopped run. If a click comes while
  // the bar is at 2.4 on its way to 3, the next run goes on from 2.4 towards 4 without a jump.
  // Zero counts as not yet set and takes the starting value.
  if (shreddedCurrProg == 0) shreddedCurrProg = currentPr;
  SetProgressBarValues(shreddedCurrProg, totalReqProgress);
  // iterationsAdding has to be above zero, or the loop never reaches its target.
  while (shreddedCurrProg < newTargetProgress) {
    shreddedCurrProg += iterationsAdding;
    SetProgressBarValues(shreddedCurrProg, totalReqProgress);
    co_await WaitSeconds{iterationsDelay};
  }
  SetProgressBarValues(shreddedCurrProg, totalReqProgress);
  currentProgress = newTargetProgress;
}

// Brings bar and text to the record's count at once, without animation. The total is the one
// UpdateTaskUI stored last.
void TaskListViewItem::UpdateProgress() {
  if (!assignedTask) return;
  currentProgress = static_cast<float>(assignedTask->currentProgress);
  SetProgressBarValues(currentProgress, totalReqProgress);
  UpdateProgressTxtOnly();
}

void TaskListViewItem::UpdateProgressTxtOnly() {
  // The record comes first because currentProgress lags while the bar runs: after a hug from 2 to
  // 3 it stays at 2 until the run ends, but the text should read 3.
  const int current =
      assignedTask ? assignedTask->currentProgress : static_cast<int>(currentProgress);
  taskui::SetText(txtTaskProgress,
                  fmt::format("{0}/{1}", current, static_cast<int>(totalReqProgress)));
}

void TaskListViewItem::StartShrinkProcess() {
  MM::Log("StartShrinkProcess() called");
  StartRoutine(ShrinkRoutine());
}

Routine TaskListViewItem::ShrinkRoutine() {
  taskui::Restart(swipeOutPanel);
  co_await WaitSeconds{delayBetweenAnimations};
  taskui::Restart(shrinkPanel);
  co_await WaitSeconds{delayBeforeDestruction};
  // Checked after the waits, so a task added meanwhile counts. The creation panel opens only when
  // no simple and no complex task is left.
  if (MM::tasks.empty() && MM::complexTasks.empty())
    if (mainScreen) mainScreen->Create_CreateTaskPanel_WithAnimation();
  // Comes last because the steps above still read this component's members.
  taskui::DestroyObject(gameObject);
}

std::string TaskListViewItem::ProperTimeDisplayDaysHours(TimeSpan span, bool showFull) {
  // Days() 2 and Hours() 5 give "2d 5h". The short form below drops the hours from two days up, so
  // the same span reads "2 d".
  if (showFull) return fmt::format("{0}d {1}h", span.Days(), span.Hours());
  std::string out = fmt::format("{0} d", span.Days());
  if (span.Days() <= 1) out += fmt::format("{0}h", span.Hours());
  return out;
}

std::string TaskListViewItem::ProperTimeDisplay(TimeSpan span) {
  std::string out = fmt::format("{0} days {1} hours ", span.Days(), span.Hours());
  // Minutes matter only on the last day: Days() 0, Hours() 3 and Minutes() 20 give "0 days 3 hours
  // 20 minutes".
  if (span.Days() <= 0) out += fmt::format("{0} minutes", span.Minutes());
  return out;
}

std::string TaskListViewItem::ProperPercentDisplay(TimeSpan left, TimeSpan total) {
  const double totalMinutes = total.TotalMinutes();
  // 90 minutes left of 360 give "25.00%"; a total of zero gives "0.00%" instead of dividing by it.
  const float share =
      totalMinutes != 0 ? static_cast<float>(left.TotalMinutes() / totalMinutes * 100.0) : 0.f;
  return fmt::format("{:.2f}%", share);
}

// The task record, the parsed times and the completed flag are not registered here; the methods
// above set them while the card runs.
KINWELL_CLASS_TABLE(TaskListViewItem,
                    .Ref("defaultTaskName", &TaskListViewItem::defaultTaskName)
                        .Ref("templates", &TaskListViewItem::templates)
                        .Ref("mainScreen", &TaskListViewItem::mainScreen)
                        .Ref("undoBar", &TaskListViewItem::undoBar)
                        .Ref("customTaskName", &TaskListViewItem::customTaskName)
                        .Ref("txtPersonToHug", &TaskListViewItem::txtPersonToHug)
                        .Ref("txtTaskProgress", &TaskListViewItem::txtTaskProgress)
                        .Ref("txtPersonNameLabel", &TaskListViewItem::txtPersonNameLabel)
                        .Ref("timeLeftTxt", &TaskListViewItem::timeLeftTxt)
                        .Ref("progressBar", &TaskListViewItem::progressBar)
                        .Ref("personIcon", &TaskListViewItem::personIcon)
                        .Ref("addProgressButton", &TaskListViewItem::addProgressButton)
                        .Ref("swipeOutPanel", &TaskListViewItem::swipeOutPanel)
                        .Ref("shrinkPanel", &TaskListViewItem::shrinkPanel)
                        .Field("currentProgress", &TaskListViewItem::currentProgress)
                        .Field("totalReqProgress", &TaskListViewItem::totalReqProgress)
                        .Field("shreddedCurrProg", &TaskListViewItem::shreddedCurrProg)
                        .Field("delayBetweenAnimations", &TaskListViewItem::delayBetweenAnimations)
                        .Field("delayBeforeDestruction", &TaskListViewItem::delayBeforeDestruction)
                        .Action("OnClick_AddProgress", &TaskListViewItem::OnClick_AddProgress)
                        .Action("StartShrinkProcess", &TaskListViewItem::StartShrinkProcess))
