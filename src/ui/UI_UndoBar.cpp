/*
 * Offers to take back the latest hug and puts the visible lists right when that happens. One
 * pending hug is shared by all steps: Offer fills it, shows the bar and starts a timer; Withdraw
 * empties it and hides the bar. A tap takes the hug out, closes the bar and asks the history to
 * undo it. Only after that succeeds is the record's progress copied to the cards on screen.
 */
#include "ui/UI_UndoBar.h"

#include "engine/runtime.h"
#include "ui/C_TaskItem.h"
#include "ui/MultiTaskOpened.h"
#include "ui/TaskListViewItem.h"

void UI_UndoBar::Offer(const history::HugUndo& hug, const std::string& who) {
  if (hug.logId == 0) return;  // the hug was not logged: nothing to take back
  pending_ = hug;
  taskui::SetText(undoText, "Hug for " + who);
  taskui::Show(undoBar, true);
  // The timer runs Withdraw instead of just hiding the bar, so the pending hug expires together
  // with what the user sees.
  hide_.Schedule(
      *this, [this] { Withdraw(); }, showSeconds);
}

void UI_UndoBar::Withdraw() {
  pending_.reset();
  hide_.Cancel(*this);
  taskui::Show(undoBar, false);
}

void UI_UndoBar::OnClick_Undo() {
  // Taken once: a second tap, or one after the bar went, finds nothing offered.
  const auto hug = std::exchange(pending_, std::nullopt);
  // Runs before the check, so a tap with nothing pending still closes the bar. The hug itself was
  // already moved to a local, which this reset does not touch.
  Withdraw();
  if (!hug) return;
  // A refused undo ends here and leaves the cards as they were.
  if (!history::UndoHug(*hug)) {
    kinwell::engine::Log().Warning("The hug could not be taken back: its task has changed");
    return;
  }
  RefreshCards(history::UndoTarget(*hug), hug->parentId);
}

// Cards are matched by taskID and not by pointer, since a card may hold its own copy of the task.
// A null record or no active scene leaves nothing to refresh.
void UI_UndoBar::RefreshCards(const std::shared_ptr<TaskToDo>& record,
                              const std::string& parentId) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !record) return;
  // Cards built since the hug share the record; an older copy is brought up to it.
  for (auto* card : scene->FindAll<TaskListViewItem>()) {
    if (!card->assignedTask || card->assignedTask->taskID != record->taskID) continue;
    card->assignedTask->currentProgress = record->currentProgress;
    // Routines the card started earlier are stopped first, so they cannot carry on over the
    // restored progress.
    card->StopAllRoutines();
    card->UpdateProgress();
  }
  for (auto* item : scene->FindAll<MTaskSubItem>()) {
    if (!item->assignedTask || item->assignedTask->taskID != record->taskID) continue;
    item->assignedTask->currentProgress = record->currentProgress;
    // The item is filled again from its own task, whose progress was just corrected; the order
    // matters because SetValues is handed that task.
    item->SetValues(item->assignedTask, item->multiTaskOpened.get());
    taskui::Show(item->btnAddHug, true);
  }
  // An empty parent id means there is no enclosing task whose card would need an update.
  if (parentId.empty()) return;
  for (auto* card : scene->FindAll<C_TaskItem>()) {
    const auto& task = card->currentComplexTask;
    if (!task || task->taskID != parentId) continue;
    // The matching part is corrected inside the parent before its card redraws from it; null parts
    // are skipped.
    for (const auto& sub : task->components)
      if (sub && sub->taskID == record->taskID) sub->currentProgress = record->currentProgress;
    card->OnChange_UpdateTaskUI(task);
  }
}

KINWELL_CLASS_TABLE(UI_UndoBar, .Ref("undoBar", &UI_UndoBar::undoBar)
                                    .Ref("undoText", &UI_UndoBar::undoText)
                                    .Ref("undoButton", &UI_UndoBar::undoButton)
                                    .Field("showSeconds", &UI_UndoBar::showSeconds)
                                    .Action("OnClick_Undo", &UI_UndoBar::OnClick_Undo))
