/*
 * Draws one sub-task as a row and lets the user remove it from the list it came from. SetValues
 * has to come first: it stores the task and the list, fills the widgets and arms the delete
 * button. A click on the row toggles the delete panel, and confirming there erases the task from
 * the list at once, while the row itself stays until ShrinkRoutine has played its two animations
 * and destroys it.
 */
#include "ui/RepresentedSubTask.h"

#include <algorithm>

#include "engine/runtime.h"
#include "ui/Cues.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"

using kinwell::engine::Routine;
using kinwell::engine::WaitSeconds;

void RepresentedSubTask::SetValues(const std::shared_ptr<TaskToDo>& subTask,
                                   std::vector<std::shared_ptr<TaskToDo>>* holdingList) {
  assignedTask = subTask;
  parentHoldingList = holdingList;
  // A null task leaves the widgets as they were and does not arm deletion.
  if (!subTask) return;
  taskui::SetText(PersonToHug, ToString(subTask->hugPerson.relationship));
  taskui::SetText(RepsAmount, "Hugs: " + std::to_string(subTask->totalReqProgress));
  // Without the holder or a matching icon, both pictures keep their current sprite.
  if (templates)
    if (auto icon = templates->GetProperPersonSpriteById(subTask->hugPerson.icon_id)) {
      taskui::SetSprite(PersonImage, icon->sprite);
      taskui::SetSprite(deletePersonCoverSprite, icon->sprite);
    }
  if (subTask->hugPerson.label.empty()) {
    taskui::Show(labelPanel, false);
  } else {
    taskui::Show(labelPanel, true);
    if (labelPanel) labelPanel->scale = {1, 1};
    taskui::SetText(personLabelTxt, subTask->hugPerson.label);
    usePersonLabel = true;
  }
  // Arms OnClick_DeleteTask for a single use.
  oneTimeDeleted = true;
}

void RepresentedSubTask::OnClick_ClickOnTask() {
  Cues::ButtonClick();
  // The flag still holds the state before this click and is flipped at the end. The label moves
  // against the panel: it closes when the panel opens and comes back when the panel goes.
  if (deletePanelOpened) {
    taskui::Show(DeletePanel, false);
    if (closeBtnAnimation) closeBtnAnimation->PlayBackwards();
    if (usePersonLabel && labelAnimation_open) labelAnimation_open->Restart();
  } else {
    taskui::Show(DeletePanel, true);
    if (closeBtnAnimation) closeBtnAnimation->PlayForward();
    if (usePersonLabel && labelAnimation_close) labelAnimation_close->Restart();
  }
  deletePanelOpened = !deletePanelOpened;
}

void RepresentedSubTask::OnClick_DeleteTask() {
  // The row stays on screen while it animates, so without this guard another click would start a
  // second ShrinkRoutine.
  if (!oneTimeDeleted) return;
  oneTimeDeleted = false;
  Cues::ButtonClick();
  if (parentHoldingList) {
    auto& list = *parentHoldingList;
    // Pointers are compared, not contents, so of two sub-tasks with the same person and count the
    // one this row shows is removed. A task no longer in the list is no error, and the row still
    // shrinks away.
    if (auto at = std::find(list.begin(), list.end(), assignedTask); at != list.end())
      list.erase(at);
  }
  taskui::Show(DeletePanel, false);
  StartShrinkProcess();
}

// Only removes the row; the list is left alone, so a caller that wants the task gone has to erase
// it as OnClick_DeleteTask does.
void RepresentedSubTask::StartShrinkProcess() {
  kinwell::engine::Log().Info("StartShrinkProcess() called");
  StartRoutine(ShrinkRoutine());
}

Routine RepresentedSubTask::ShrinkRoutine() {
  if (swipeOutAnimation) swipeOutAnimation->Restart();
  // The waits leave time for each animation before the next step. With the default delays the row
  // is destroyed about 2.2 seconds after the start.
  co_await WaitSeconds{delayBetweenAnimations};
  if (shrinkMainPanel) shrinkMainPanel->Restart();
  co_await WaitSeconds{delayBeforeDestruction};
  if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(gameObject);
}

KINWELL_CLASS_TABLE(
    RepresentedSubTask,
    .Field("usePersonLabel", &RepresentedSubTask::usePersonLabel)
        .Field("deletePanelOpened", &RepresentedSubTask::deletePanelOpened)
        .Field("oneTimeDeleted", &RepresentedSubTask::oneTimeDeleted)
        .Field("delayBetweenAnimations", &RepresentedSubTask::delayBetweenAnimations)
        .Field("delayBeforeDestruction", &RepresentedSubTask::delayBeforeDestruction)
        .Ref("PersonImage", &RepresentedSubTask::PersonImage)
        .Ref("PersonToHug", &RepresentedSubTask::PersonToHug)
        .Ref("RepsAmount", &RepresentedSubTask::RepsAmount)
        .Ref("labelPanel", &RepresentedSubTask::labelPanel)
        .Ref("personLabelTxt", &RepresentedSubTask::personLabelTxt)
        .Ref("DeletePanel", &RepresentedSubTask::DeletePanel)
        .Ref("DeleteButton", &RepresentedSubTask::DeleteButton)
        .Ref("deletePersonCoverSprite", &RepresentedSubTask::deletePersonCoverSprite)
        .Ref("closeBtnAnimation", &RepresentedSubTask::closeBtnAnimation)
        .Ref("labelAnimation_open", &RepresentedSubTask::labelAnimation_open)
        .Ref("labelAnimation_close", &RepresentedSubTask::labelAnimation_close)
        .Ref("shrinkMainPanel", &RepresentedSubTask::shrinkMainPanel)
        .Ref("swipeOutAnimation", &RepresentedSubTask::swipeOutAnimation)
        .Action("OnClick_ClickOnTask", &RepresentedSubTask::OnClick_ClickOnTask)
        .Action("OnClick_DeleteTask", &RepresentedSubTask::OnClick_DeleteTask)
        .Action("StartShrinkProcess", &RepresentedSubTask::StartShrinkProcess))
