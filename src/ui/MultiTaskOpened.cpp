/*
 * Shows one complex task as a list of sub-task rows, counts the hugs tapped on them and completes
 * the task once no sub-task is short. OpenComplexTask fills the rows; a tap enters through
 * MTaskSubItem::OnClick_AddHug, changes the shared TaskToDo and ends in CheckComplexTaskCompleted,
 * which stores the task, refreshes its card and tests for completion. Panel, rows and card are
 * meant to share one record, so FollowCard has to run before a hug is counted. completedTaskID_
 * keeps completion from running twice in a row for one task.
 */
#include "ui/MultiTaskOpened.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "history/HugHistory.h"
#include "model/MemoryManager_Core.h"
#include "game/TasksManager.h"
#include "ui/C_TaskItem.h"
#include "ui/Cues.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Fetcher.h"
#include "ui/UI_Manager.h"
#include "ui/UI_UndoBar.h"

using kinwell::engine::DateTime;
using kinwell::engine::Log;

namespace {
// Exactly one of the two labels is visible: the default one for an empty name, otherwise the
// custom one with its text filled in.
void ShowName(const ComplexTask& task, kinwell::engine::GameObject* defaultName,
              kinwell::engine::GameObject* customName) {
  const bool unnamed = task.taskName.empty();
  taskui::Show(defaultName, unnamed);
  taskui::Show(customName, !unnamed);
  if (!unnamed) taskui::SetText(customName, task.taskName);
}
// A sub-task with 2 of 5 hugs reads "Hugs: 2/5".
std::string HugsText(const TaskToDo& t) {
  return fmt::format("Hugs: {0}/{1}", t.currentProgress, t.totalReqProgress);
}
}  // namespace

// The component's own node is on from the start; whether the panel looks open depends on the
// blocking panel and the close button, which wait for OpenComplexTask.
void MultiTaskOpened::Awake() {
  taskui::Show(gameObject, true);
  taskui::Show(closeMultiTaskBtn, false);
  taskui::Show(multiTaskBlockingPanel, false);
}

void MultiTaskOpened::OpenComplexTask(const std::shared_ptr<ComplexTask>& complexTask,
                                      C_TaskItem* item) {
  BlockInput(mainScreen);
  // Set before any row is filled: a row that is already full calls CheckComplexTaskCompleted from
  // SetValues, and that works on these two members.
  currentComplexTask = complexTask;
  underlyingItem = item;
  taskui::DestroyChildren(componentsHolder);
  if (!complexTask) return;

  auto* scene = kinwell::engine::ActiveScene();
  const bool tablet =
      layoutAdapter && layoutAdapter->currentDeviceType == UI_Fetcher::DeviceType::Tablet;
  // A completion reached while the rows are filled clears the list: walk a copy.
  const auto components = complexTask->components;
  for (const auto& component : components) {
    // Without a scene or templates no row can be made, but the panel still opens with its name and
    // time.
    if (!component || !scene || !templates) break;
    auto* node = scene->Instantiate(templates->MultiTaskSubItem, componentsHolder);
    if (!node) break;
    node->scale = tablet ? kinwell::engine::Vec2{kTabletRowScale, kTabletRowScale}
                         : kinwell::engine::Vec2{1, 1};
    if (auto* row = node->GetComponentInChildren<MTaskSubItem>()) row->SetValues(component, this);
  }

  // An unreadable expiration is only logged; the opening goes on.
  if (!DateTime::ParseStored(complexTask->taskExpirationTime))
    Log().Warning(
        fmt::format("Complex task {0}: its expiration is not a date", complexTask->taskID));
  RefreshTimeLeft();
  ShowName(*complexTask, defaultTaskName, customTaskName);

  taskui::Show(multiTaskBlockingPanel, true);
  taskui::Show(closeMultiTaskBtn, true);
  if (complexTaskOpenAnim) complexTaskOpenAnim->Restart();
}

// Does nothing before a task was opened or after FollowCard dropped it. Closing the panel by its
// button keeps currentComplexTask, so the text may also be refreshed while the panel is closed.
void MultiTaskOpened::RefreshTimeLeft() {
  if (currentComplexTask)
    taskui::SetText(taskTimeRemaining, C_TaskItem::TimeLeftText(*currentComplexTask));
}

void MultiTaskOpened::OnClick_CloseCTaskInspectionPanel() {
  BlockInput(mainScreen);
  taskui::Show(multiTaskBlockingPanel, false);
  taskui::Show(closeMultiTaskBtn, false);
  if (complexTaskCloseAnim) complexTaskCloseAnim->Restart();
}

// Returns the known card while it still exists. Otherwise it searches the scene by taskID, since a
// rebuilt list holds new cards with new records. Callers must test currentComplexTask again
// afterwards, because a failed search resets it.
C_TaskItem* MultiTaskOpened::FollowCard() {
  if (C_TaskItem* card = underlyingItem) return card;
  if (!currentComplexTask) return nullptr;
  if (auto* scene = kinwell::engine::ActiveScene())
    for (auto* card : scene->FindAll<C_TaskItem>()) {
      // A card already marked for removal may still be found in the scene; following it would tie
      // the panel to a record about to go.
      if (kinwell::engine::Doomed(card->gameObject) || !card->currentComplexTask ||
          card->currentComplexTask->taskID != currentComplexTask->taskID)
        continue;
      underlyingItem = card;
      Adopt(card->currentComplexTask);
      return card;
    }
  Log().Info(fmt::format("Complex task {0}: no card shows it any more, its panel closes",
                         currentComplexTask->taskID));
  // The task is dropped before closing, so later hugs, stores and time refreshes find nothing to
  // work on.
  currentComplexTask.reset();
  taskui::DestroyChildren(componentsHolder);
  OnClick_CloseCTaskInspectionPanel();
  return nullptr;
}

// The rows point into the record of the card that went; they move to the same sub-tasks of
// the live record (every hug was stored at once, so both hold the same counts).
void MultiTaskOpened::Adopt(const std::shared_ptr<ComplexTask>& record) {
  // With the same record the rows already point to the right sub-tasks. The caller guarantees that
  // currentComplexTask is not null.
  if (!record || record == currentComplexTask) return;
  if (componentsHolder)
    for (auto& child : componentsHolder->children) {
      auto* row = child->GetComponentInChildren<MTaskSubItem>();
      if (!row) continue;
      const auto& old = currentComplexTask->components;
      // Rows are matched by position: one that points to old component 2 moves to component 2 of
      // the new record. The double bound keeps the index valid in both lists if their lengths
      // differ.
      for (size_t i = 0; i < old.size() && i < record->components.size(); ++i)
        if (old[i] == row->assignedTask) {
          row->assignedTask = record->components[i];
          break;
        }
    }
  // Replaced last, because the loop above still needs the old components to recognise each row's
  // sub-task.
  currentComplexTask = record;
}

// Writes the whole current record to storage; no task open means nothing to write.
void MultiTaskOpened::UpdateComplexTask() {
  if (currentComplexTask) MemoryManager_Core::UpdateExistingComplexTask(*currentComplexTask);
}

// Runs after each tap on a row and for each row that is already full when filled. It stores and
// redraws first, and goes on to completion only if no sub-task is short.
void MultiTaskOpened::CheckComplexTaskCompleted() {
  if (!currentComplexTask || currentComplexTask->taskID == completedTaskID_) return;
  // The hug is stored before anything else, so it survives the app closing now.
  C_TaskItem* live = FollowCard();
  // FollowCard may have closed the panel and reset the task.
  if (!currentComplexTask) return;
  UpdateComplexTask();
  // Redraws the card from its own record, which by now is the one the panel uses.
  if (live) live->OnChange_UpdateTaskUI(live->currentComplexTask);
  // One unfinished sub-task is enough to stop: with 3/3 and 1/2, the second gives 1 < 2 and the
  // task stays open. Null entries do not hold it back.
  for (const auto& sub : currentComplexTask->components)
    if (sub && sub->currentProgress < sub->totalReqProgress) return;

  // Marked before the completion starts, so a call that comes back here while it runs is turned
  // away at the top.
  completedTaskID_ = currentComplexTask->taskID;
  const auto task = currentComplexTask;  // kept alive through the reload of the lists
  // Held as a Ref and tested in the callback, because the card may be gone once the lists have
  // been reloaded.
  kinwell::engine::Ref<C_TaskItem> card = live;
  // Rewards, floating text, removal and the endorphins come from the task lifecycle; the
  // panel's own steps run where it puts them, after the lists are reloaded.
  TasksManager::CompleteComplexTask(*task, [this, card] {
    if (complexTaskCloseAnim) complexTaskCloseAnim->Restart();
    if (mainScreen) mainScreen->OnAnyTaskCompleted();
    taskui::Show(multiTaskBlockingPanel, false);
    taskui::Show(closeMultiTaskBtn, false);
    if (card) card->StartShrinkProcess();
  });
}

// Binds the row to the shared sub-task, not to a copy, so hugs counted here show up in the complex
// task. A null task leaves the row's texts as the template has them.
void MTaskSubItem::SetValues(const std::shared_ptr<TaskToDo>& task, MultiTaskOpened* panel) {
  assignedTask = task;
  multiTaskOpened = panel;
  if (!task) return;
  taskui::SetText(PersonLabel, ToString(task->hugPerson.relationship));
  taskui::SetText(HugsProgress, HugsText(*task));
  // Name and background appear together, and only when the person has a label of their own; the
  // relationship is shown either way.
  const bool labelled = !task->hugPerson.label.empty();
  taskui::Show(PersonNameLabel, labelled);
  taskui::Show(PersonNameBackground, labelled);
  if (labelled) taskui::SetText(PersonNameLabel, task->hugPerson.label);
  if (TemplateHolder* templates = panel ? panel->templates.get() : nullptr)
    if (auto icon = templates->GetProperPersonSpriteById(task->hugPerson.icon_id))
      taskui::SetSprite(HugPersonImage, icon->sprite);
  // A full sub-task offers no hug button. The check also finishes a task whose sub-tasks were all
  // full when it was opened.
  if (task->currentProgress >= task->totalReqProgress) {
    taskui::Show(btnAddHug, false);
    if (panel) panel->CheckComplexTaskCompleted();
  }
}

// Adds one hug to the row's sub-task, then lets the panel store and test the whole task. A row
// without a panel can still count, with an empty parent id.
void MTaskSubItem::OnClick_AddHug() {
  // Follows a rebuilt list first, so the hug counts on the record the live card shows.
  if (multiTaskOpened && !multiTaskOpened->FollowCard()) return;
  if (!assignedTask) return;
  // A tap on a full row adds nothing but still reaches the completion check below.
  if (assignedTask->currentProgress < assignedTask->totalReqProgress) {
    const std::string parentId = multiTaskOpened && multiTaskOpened->currentComplexTask
                                     ? multiTaskOpened->currentComplexTask->taskID
                                     : "";
    int64_t logged = 0;
    UI_UndoBar* bar = multiTaskOpened ? multiTaskOpened->undoBar.get() : nullptr;
    // True means this hug finished the sub-task. Otherwise the hug can be taken back, and logged,
    // filled in by the call, tells the undo bar which one.
    if (!TasksManager::AddHugToSubTask(*assignedTask, parentId, &logged)) {
      Cues::ButtonClick();
      if (bar)
        bar->Offer(
            {logged, assignedTask->taskID, parentId},
            history::NameOf({assignedTask->hugPerson.relationship, assignedTask->hugPerson.label}));
    } else {
      if (bar) bar->Withdraw();  // a finished sub-task has counted for its achievement
      taskui::Show(btnAddHug, false);
      Cues::MTaskItemCompleted();
    }
    // Written after the hug was counted, so the text shows the new progress.
    taskui::SetText(HugsProgress, HugsText(*assignedTask));
  }
  if (multiTaskOpened) multiTaskOpened->CheckComplexTaskCompleted();
}

// currentComplexTask and underlyingItem are not listed, as OpenComplexTask sets them at run time.
KINWELL_CLASS_TABLE(MultiTaskOpened,
                    .Ref("complexTaskOpenedPanel", &MultiTaskOpened::complexTaskOpenedPanel)
                        .Ref("templates", &MultiTaskOpened::templates)
                        .Ref("mainScreen", &MultiTaskOpened::mainScreen)
                        .Ref("layoutAdapter", &MultiTaskOpened::layoutAdapter)
                        .Ref("undoBar", &MultiTaskOpened::undoBar)
                        .Ref("componentsHolder", &MultiTaskOpened::componentsHolder)
                        .Ref("taskTimeRemaining", &MultiTaskOpened::taskTimeRemaining)
                        .Ref("defaultTaskName", &MultiTaskOpened::defaultTaskName)
                        .Ref("customTaskName", &MultiTaskOpened::customTaskName)
                        .Ref("multiTaskBlockingPanel", &MultiTaskOpened::multiTaskBlockingPanel)
                        .Ref("closeMultiTaskBtn", &MultiTaskOpened::closeMultiTaskBtn)
                        .Ref("complexTaskOpenAnim", &MultiTaskOpened::complexTaskOpenAnim)
                        .Ref("complexTaskCloseAnim", &MultiTaskOpened::complexTaskCloseAnim)
                        .Action("OnClick_CloseCTaskInspectionPanel",
                                &MultiTaskOpened::OnClick_CloseCTaskInspectionPanel)
                        .Action("CheckComplexTaskCompleted",
                                &MultiTaskOpened::CheckComplexTaskCompleted)
                        .Action("UpdateComplexTask", &MultiTaskOpened::UpdateComplexTask))
KINWELL_CLASS_TABLE(MTaskSubItem,
                    .Ref("HugPersonImage", &MTaskSubItem::HugPersonImage)
                        .Ref("PersonLabel", &MTaskSubItem::PersonLabel)
                        .Ref("HugsProgress", &MTaskSubItem::HugsProgress)
                        .Ref("PersonNameLabel", &MTaskSubItem::PersonNameLabel)
                        .Ref("PersonNameBackground", &MTaskSubItem::PersonNameBackground)
                        .Ref("btnAddHug", &MTaskSubItem::btnAddHug)
                        .Action("OnClick_AddHug", &MTaskSubItem::OnClick_AddHug))
