/*
 * Runs the sheet on which the player picks a person and a number of hugs for one part of a complex
 * task. Awake builds the person cards and the slider's range, and SetDefaultData prepares the
 * sheet for each opening. Card, slider and text handlers then collect the choice in the members,
 * and OnClick_AddSubTask turns them into a task record for the creating screen. The flag closed_
 * lets a single button press end each opening.
 */
#include "ui/UI_CTask_AddSubTask.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "engine/text.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "ui/IconChoiceManager.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CreateCTask.h"
#include "ui/UI_CreateTask.h"

using kinwell::engine::DateTime;

namespace {
// Calendar months ahead; the day is held back to the last of a shorter month.
DateTime AddMonths(DateTime date, int months) {
  int y = date.Year(), m = date.Month() + months;
  // Counting from m - 1 keeps December in its own year. From 31 December 2023, two months on gives
  // m = 14: the year grows by 13 / 12 = 1 and the month becomes 13 % 12 + 1 = 2. The sum in m must
  // be at least 1, so this is for moving forward only.
  y += (m - 1) / 12;
  m = (m - 1) % 12 + 1;
  // In the same example min(31, 29) gives 29 February 2024.
  const int d = std::min(date.Day(), DateTime::DaysInMonth(y, m));
  return DateTime(y, m, d) + date.TimeOfDay();
}
}  // namespace

// Must run before SetDefaultData, which can only set a slider that exists.
void UI_CTask_AddSubTask::Awake() {
  InitCards();
  InitAmountsSlider();
}

void UI_CTask_AddSubTask::InitCards() { cards.Build(cardsHolder, this, TaskType::ComplexTask); }

// Set once: the editor asks for 1 to 15 hugs.
void UI_CTask_AddSubTask::InitAmountsSlider() {
  if (!repsAmountSliderManager) return;
  // A node without a slider gets one here; otherwise the plus and minus buttons would do nothing.
  if (!repsAmountSliderManager->slider) repsAmountSliderManager->slider.emplace();
  auto& s = *repsAmountSliderManager->slider;
  s.min = kMinReps;
  s.max = kMaxReps;
  s.wholeNumbers = true;
}

void UI_CTask_AddSubTask::ShowReps() {
  taskui::SetText(repsChosenTxt, std::to_string(amountOfReps));
}

// Needed at every opening: once the sheet has been closed, both of its closing buttons ignore taps
// until closed_ is reset here.
void UI_CTask_AddSubTask::SetDefaultData() {
  closed_ = false;
  amountOfReps = kDefaultReps;
  ShowReps();
  // The count and its text are already set, so the slider moves without calling its change
  // handler.
  if (repsAmountSliderManager && repsAmountSliderManager->slider)
    repsAmountSliderManager->slider->SetValueWithoutNotify(kDefaultReps);
  // Cleared before the sort, which fills the label only if there is a last used person. Otherwise
  // it stays empty instead of keeping the previous opening's text.
  chosenHugPersonLabel.clear();
  SortCardsAndSetLastUsedIcons(true);
  ScrollToLeft();
}

// When Arrange reports None, the current label is left alone.
void UI_CTask_AddSubTask::SortCardsAndSetLastUsedIcons(bool assignLastUsedIcons) {
  const HugPerson last = cards.Arrange(assignLastUsedIcons, true);
  if (last != HugPerson::None) chosenHugPersonLabel = MM::GetHugPersonLastLabel(last);
}

// The card is remembered so that IconSelected can later change its picture and name. The label
// last used for this person replaces whatever was typed before.
void UI_CTask_AddSubTask::OnSelected_HandleHugPerson(HugPerson choice, const PersonIconById& icon,
                                                     UI_HugPersonItem* item) {
  chosenHugPerson = choice;
  personIconById = icon;
  lastHugPersonItemSelected = item;
  chosenHugPersonLabel = MM::GetHugPersonLastLabel(choice);
}

void UI_CTask_AddSubTask::DeselectAllExceptGivenItem(UI_HugPersonItem* item) {
  cards.DeselectAllExcept(item);
}

UI_HugPersonItem* UI_CTask_AddSubTask::GetProperCardByHugType(int hugType) {
  return cards.CardFor(hugType);
}

void UI_CTask_AddSubTask::InputField_HandleAmountOfReps(float amount) {
  taskui::SetText(repsChosenTxt, fmt::format("{}", amount));
  // The cast drops any fraction; the slider is set to whole numbers, so normally there is none to
  // lose.
  amountOfReps = static_cast<int>(amount);
}

void UI_CTask_AddSubTask::InputField_HandlePersonLabel(const std::string& label) {
  chosenHugPersonLabel = kinwell::engine::TrimSpaces(label);
}

// At the slider's upper end the step is refused and the count, text and slider all stay put: with
// 15 as the limit, 15 + 1 = 16 changes nothing.
void UI_CTask_AddSubTask::OnClick_AmountOfReps_Plus() {
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, +1, [this] { ShowReps(); });
}

void UI_CTask_AddSubTask::OnClick_AmountOfReps_Minus() {
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, -1, [this] { ShowReps(); });
}

// Shares closed_ with the add button, so a cancel after an add, or the reverse, is ignored.
void UI_CTask_AddSubTask::OnClick_CancelSubTask() {
  if (closed_) return;
  closed_ = true;
  if (createCTask) createCTask->CloseAddSubTaskPanel();
}

void UI_CTask_AddSubTask::OnClick_AddSubTask() {
  // One sub-task per opening of the sheet: a second tap while it slides out adds nothing.
  if (closed_) return;
  closed_ = true;
  UI_CreateCTask* screen = createCTask;
  // Ids of the rows already on the screen count as taken.
  static const std::vector<std::shared_ptr<TaskToDo>> kNone;
  const int32_t taskID = MM::GetUniqueTaskID(false, screen ? screen->subTasks : kNone);
  // Taken now because the sort further down can overwrite chosenHugPersonLabel.
  const Person person(chosenHugPerson, chosenHugPersonLabel, personIconById.id);
  const DateTime now = kinwell::engine::Now();
  // The record is stamped with this moment and with midnight of the day two calendar months ahead,
  // as Date() drops the time. Made at 15:00 on 10 March, it carries 10 May, 00:00.
  auto subTask = std::make_shared<TaskToDo>(
      taskID, person.ToTaskString(), now.ToStored(), AddMonths(now.Date(), 2).ToStored(), "", 0,
      amountOfReps, NotificationIDS("-1", "-1").ToTaskIdString());
  if (screen) screen->AddSubTaskAndClosePanel(subTask);
  MM::PeekLastUsedPerson(chosenHugPerson);
  // With false, Arrange is not asked to assign the last used icons this time.
  SortCardsAndSetLastUsedIcons(false);
  MM::SetHugPersonAssignedAvatarId(person.relationship, person.icon_id);
}

// The chosen icon is kept even if no card is selected, since adding the sub-task reads its id from
// personIconById.
void UI_CTask_AddSubTask::IconSelected(const PersonIconById& personById,
                                       const std::string& newLabel) {
  if (lastHugPersonItemSelected) {
    lastHugPersonItemSelected->ChangePersonIconSelected(personById);
    lastHugPersonItemSelected->ChangeSelectedName(newLabel);
  }
  personIconById = personById;
}

// ScrollTo uses x on a horizontal area and 1 - y on a vertical one. On a horizontal strip, left is
// position 0 and right is 1.
void UI_CTask_AddSubTask::ScrollToLeft() { taskui::ScrollTo(hugPersonScrollRect, 0, 0); }
void UI_CTask_AddSubTask::ScrollToRight() { taskui::ScrollTo(hugPersonScrollRect, 1, 0); }
// On a vertical area, top gives 1 - 1 = 0 and bottom 1 - 0 = 1. On a horizontal one both go to
// position 0, as their x is 0.
void UI_CTask_AddSubTask::ScrollToTop() { taskui::ScrollTo(hugPersonScrollRect, 0, 1); }
void UI_CTask_AddSubTask::ScrollToBottom() { taskui::ScrollTo(hugPersonScrollRect, 0, 0); }

// Lists the handlers that can be called by name. The card callbacks, such as
// OnSelected_HandleHugPerson and IconSelected, are not among them and are called from code.
KINWELL_CLASS_TABLE(
    UI_CTask_AddSubTask,
    .Field("chosenHugPerson", &UI_CTask_AddSubTask::chosenHugPerson)
        .Ref("templates", &UI_CTask_AddSubTask::templates)
        .Ref("iconChoice", &UI_CTask_AddSubTask::iconChoice)
        .Ref("createCTask", &UI_CTask_AddSubTask::createCTask)
        .Field("chosenHugPersonLabel", &UI_CTask_AddSubTask::chosenHugPersonLabel)
        .Field("amountOfReps", &UI_CTask_AddSubTask::amountOfReps)
        .Ref("cardsHolder", &UI_CTask_AddSubTask::cardsHolder)
        .Ref("hugPersonScrollRect", &UI_CTask_AddSubTask::hugPersonScrollRect)
        .Ref("repsChosenTxt", &UI_CTask_AddSubTask::repsChosenTxt)
        .Ref("repsAmountSliderManager", &UI_CTask_AddSubTask::repsAmountSliderManager)
        .Action("SetDefaultData", &UI_CTask_AddSubTask::SetDefaultData)
        .Action("SortCardsAndSetLastUsedIcons", &UI_CTask_AddSubTask::SortCardsAndSetLastUsedIcons)
        .Action("InputField_HandleAmountOfReps",
                &UI_CTask_AddSubTask::InputField_HandleAmountOfReps)
        .Action("InputField_HandlePersonLabel", &UI_CTask_AddSubTask::InputField_HandlePersonLabel)
        .Action("OnClick_AmountOfReps_Plus", &UI_CTask_AddSubTask::OnClick_AmountOfReps_Plus)
        .Action("OnClick_AmountOfReps_Minus", &UI_CTask_AddSubTask::OnClick_AmountOfReps_Minus)
        .Action("OnClick_CancelSubTask", &UI_CTask_AddSubTask::OnClick_CancelSubTask)
        .Action("OnClick_AddSubTask", &UI_CTask_AddSubTask::OnClick_AddSubTask)
        .Action("ScrollToLeft", &UI_CTask_AddSubTask::ScrollToLeft)
        .Action("ScrollToRight", &UI_CTask_AddSubTask::ScrollToRight)
        .Action("ScrollToTop", &UI_CTask_AddSubTask::ScrollToTop)
        .Action("ScrollToBottom", &UI_CTask_AddSubTask::ScrollToBottom))
