/*
 * Runs the screen that makes a simple task, the person cards used there and in the sub-task
 * editor, and a strip of day buttons. A tapped card hands its relationship, its avatar and itself
 * to the owning screen, while the sliders supply the hug count and the day. OnClick_CreateTask
 * checks what was gathered, passes it to TasksManager and then remembers the person and avatar.
 * SetDefaultData has to run at each opening, because it re-arms the create button and replaces
 * days that have gone stale.
 */
#include "ui/UI_CreateTask.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/text.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "game/TasksManager.h"
#include "ui/Cues.h"
#include "ui/IconChoiceManager.h"
#include "ui/RecentHugsManager.h"
#include "ui/Screens.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CTask_AddSubTask.h"
#include "ui/UI_Manager.h"

using kinwell::engine::DateTime;
using kinwell::engine::GameObject;
using kinwell::engine::Log;

using taskui::ClickSound;

// ---- person card ----

void UI_HugPersonItem::InitCommon(int i_HugPerson, const std::string& name) {
  // The index counts from zero and the enum value is one higher: index 0 gives the HugPerson with
  // value 1, index 4 the one with value 5.
  assignedHugPerson = static_cast<HugPerson>(i_HugPerson + 1);
  taskui::SetText(HugPersonText, ToString(assignedHugPerson));
  ChangeSelectedName(name);
  AssignProperIcon();
}

// The owner is set before InitCommon because the default icon is looked up in the owner's
// templates. In the other order the lookup would find no templates, log an error and leave the
// card without its icon.
void UI_HugPersonItem::InitCard(UI_CreateTask* owner, int i_HugPerson, const std::string& name) {
  createTask = owner;
  InitCommon(i_HugPerson, name);
}

// Neither overload sets appliedTaskType. It starts as SimpleTask, so a card for this owner also
// needs it set to ComplexTask before taps reach the editor.
void UI_HugPersonItem::InitCard(UI_CTask_AddSubTask* owner, int i_HugPerson,
                                const std::string& name) {
  addSubTask = owner;
  InitCommon(i_HugPerson, name);
}

// createTask is asked first, so it wins if both owners are set; with no owner the result is null,
// which callers check.
TemplateHolder* UI_HugPersonItem::Templates() const {
  if (createTask) return createTask->templates;
  return addSubTask ? addSubTask->templates.get() : nullptr;
}

void UI_HugPersonItem::AssignProperIcon() {
  auto* templates = Templates();
  auto entry = templates ? templates->GetDefaultSpriteForHugType(assignedHugPerson) : std::nullopt;
  // Without templates or a default sprite the card keeps the icon it had.
  if (!entry) {
    Log().Error(fmt::format("Couldn't get proper person icon by HugPerson [{0}]",
                            ToString(assignedHugPerson)));
    return;
  }
  ChangePersonIconSelected(*entry);
}

// An id the templates don't know leaves the current icon in place and, unlike AssignProperIcon,
// logs nothing.
void UI_HugPersonItem::Recorded_AssignProperIcon(int id) {
  auto* templates = Templates();
  if (!templates) return;
  if (auto entry = templates->GetProperPersonSpriteById(id)) ChangePersonIconSelected(*entry);
}

void UI_HugPersonItem::ShowStoredAvatar() {
  const int32_t id = MM::GetHugPersonAssignedAvatarId(assignedHugPerson);
  // An id of -1 means that no avatar is stored for this relationship, which leads to the default
  // icon.
  if (id != -1) Recorded_AssignProperIcon(id);
  else AssignProperIcon();
}

// The owner is told only when the task type and the matching owner reference agree. The other
// cards are cleared before the new choice is recorded.
void UI_HugPersonItem::OnClick_HugItemClicked() {
  ClickSound();
  if (appliedTaskType == TaskType::SimpleTask && createTask) {
    createTask->DeselectAllExceptGivenItem(this);
    createTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  } else if (appliedTaskType == TaskType::ComplexTask && addSubTask) {
    addSubTask->DeselectAllExceptGivenItem(this);
    addSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  }
  // Marking comes last, so the tapped card ends up selected whatever the calls above did to it.
  SetItemSelected(true);
}

// The avatar button shows only on a selected card. That fits UI_CreateTask::IconSelected, which
// applies a picked avatar to the card selected last, not to one named by the chooser.
void UI_HugPersonItem::SetItemSelected(bool state) {
  taskui::Show(imageSelected, state);
  taskui::Show(ChooseAvatarButton, state);
  taskui::Show(greenSelection, state);
  taskui::Show(greenSelectionCheckMark, state);
  taskui::Show(imageDeselected, !state);
}

// Does what a tap does, but without the sound and without clearing other cards, so the caller has
// to see to it that no other card is still marked.
void UI_HugPersonItem::InitialSelection() {
  SetItemSelected(true);
  if (appliedTaskType == TaskType::SimpleTask && createTask)
    createTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  else if (appliedTaskType == TaskType::ComplexTask && addSubTask)
    addSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
}

void UI_HugPersonItem::OnClick_ChooseAvatar() {
  ClickSound();
  Cues::ShowModal();
  // The chooser comes from the screen that owns the card, with createTask first as in Templates().
  // It also receives the task type, since cards of both screens open it.
  IconChoiceManager* chooser = createTask   ? createTask->iconChoice.get()
                               : addSubTask ? addSubTask->iconChoice.get()
                                            : nullptr;
  if (chooser) chooser->OpenSelectionPanel(personIconById, appliedTaskType, assignedHugPerson);
}

// The record and the picture change together, so the id that a later tap hands to the owner
// matches what the card shows.
void UI_HugPersonItem::ChangePersonIconSelected(const PersonIconById& entry) {
  personIconById = entry;
  taskui::SetSprite(personIconImage, entry.sprite);
}

// An empty name hides the text node and leaves its old text in place, unseen; the next non-empty
// name shows the node and overwrites it.
void UI_HugPersonItem::ChangeSelectedName(const std::string& newName) {
  assignedPersonName = newName;
  taskui::Show(NameText, !newName.empty());
  if (!newName.empty()) taskui::SetText(NameText, newName);
}

// ---- the creation screen ----

void UI_CreateTask::Awake() {
  // Only the cards and days are made here. Selecting a card, a day and a count is left to
  // SetDefaultData.
  cards.Build(cardsHolder, this, TaskType::SimpleTask);
  InitDays();
}

// Replaces the offered days but leaves expirationDate alone, so callers that rebuild the days
// follow up with DayChoice_OnValueChanged to take a date from the new ones.
void UI_CreateTask::InitDays() {
  days = taskui::OfferDays(kDaysOffered, kDeadlineInDay, chosenDateSliderManager, daysChoiceMinDay,
                           daysChoiceMaxDay);
}

void UI_CreateTask::SetDefaultData() {
  created_ = false;
  chosenHugPersonLabel.clear();
  chosenTaskName.clear();
  taskui::SetText(taskName, strDefaultTaskName);
  // The count is set and shown here as well because InitAmountsSlider_Data returns early when
  // there is no slider.
  amountOfReps = CONST_defaultHugsAmountSliderValue;
  ShowReps();
  InitAmountsSlider_Data(CONST_defaultHugsAmountSliderMaximum);
  // Days made before midnight would offer yesterday as today, and a task made for it would be
  // overdue at once: an app (or `kinwell serve`) left running gets them made afresh.
  if (taskui::DaysAreStale(days, kDeadlineInDay)) InitDays();
  if (chosenDateSliderManager && chosenDateSliderManager->slider)
    chosenDateSliderManager->slider->SetValueWithoutNotify(2);
  // The slider was set without notifying, so the choice is applied by hand. This has to follow the
  // staleness check above, or the date could come from the old days.
  DayChoice_OnValueChanged(2);
  // Comes after the label was cleared at the top, since it may fill the label in again for the
  // last used person.
  SortCardsAndSetLastUsedIcons(true);
  ScrollToLeft();
}

void UI_CreateTask::SortCardsAndSetLastUsedIcons(bool selectFirst) {
  // When Arrange reports None, or no selection was asked for, chosenHugPersonLabel stays as it
  // was.
  const HugPerson last = cards.Arrange(true, selectFirst);
  if (selectFirst && last != HugPerson::None)
    chosenHugPersonLabel = MM::GetHugPersonLastLabel(last);
}

// Besides noting the choice, this loads the label last stored for the relationship, so a label
// typed while another card was selected does not carry over.
void UI_CreateTask::OnSelected_HandleHugPerson(HugPerson choice, const PersonIconById& iconById,
                                               UI_HugPersonItem* card) {
  chosenHugPerson = choice;
  personIconById = iconById;
  lastHugPersonItemSelected = card;
  chosenHugPersonLabel = MM::GetHugPersonLastLabel(choice);
  if (recentHugs && card)
    recentHugs->CheckSelectedPerson(card->assignedHugPerson, card->assignedPersonName,
                                    taskui::SpriteOf(card->personIconImage));
}

void UI_CreateTask::DeselectAllExceptGivenItem(UI_HugPersonItem* item) {
  cards.DeselectAllExcept(item);
}

UI_HugPersonItem* UI_CreateTask::GetProperCardByHugType(int hugType) {
  return cards.CardFor(hugType);
}

void UI_CreateTask::ShowReps() { taskui::SetText(repsChosenTxt, std::to_string(amountOfReps)); }

void UI_CreateTask::InputField_HandleAmountOfReps(float amount) {
  taskui::SetText(repsChosenTxt, fmt::format("{}", amount));
  // The cast drops any fraction, so 7.6 becomes a count of 7.
  amountOfReps = static_cast<int32_t>(amount);
}

void UI_CreateTask::OnClick_AmountOfReps_Plus() {
  // ShowReps goes along as a callback because the helper is given the slider node and the count,
  // but not the text node that displays it.
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, +1, [this] { ShowReps(); });
}

void UI_CreateTask::OnClick_AmountOfReps_Minus() {
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, -1, [this] { ShowReps(); });
}

// Sets the upper end of the slider and puts the count back to 5, so a count chosen earlier is
// lost. Without a slider, the count and its text stay untouched.
void UI_CreateTask::InitAmountsSlider_Data(int maxAmount) {
  if (!repsAmountSliderManager || !repsAmountSliderManager->slider) return;
  auto& s = *repsAmountSliderManager->slider;
  // A maximum of 9 or less is replaced by 10, while 10 and above are taken as given: 3 gives 10,
  // 15 gives 15. The preset of 5 therefore stays below the upper end.
  s.max = static_cast<float>(maxAmount > 9 ? maxAmount : CONST_defaultHugsAmountSliderMaximum);
  // The count follows the slider, also when the value stays where it was.
  s.SetValueWithoutNotify(static_cast<float>(CONST_defaultHugsAmountSliderValue));
  // The value is read back from the slider, so the count agrees with what the slider really holds.
  InputField_HandleAmountOfReps(s.value);
}

void UI_CreateTask::DayChoice_OnValueChanged(float newValue) {
  // A null from ChooseDay keeps the previous date.
  if (const auto* day = taskui::ChooseDay(days, newValue, daysChoiceChosenDay))
    expirationDate = *day;
}

void UI_CreateTask::OnClick_EditTaskName() {
  if (nameTask) nameTask->OpenNameTaskPanel(TaskType::SimpleTask);
}

void UI_CreateTask::InputField_HandleTaskName(const std::string& typed) {
  // A name of spaces only counts as none.
  const std::string name = kinwell::engine::TrimSpaces(typed);
  // An unnamed task is passed on with an empty name; the default text appears only on the screen.
  chosenTaskName = name;
  taskui::SetText(taskName, name.empty() ? strDefaultTaskName : name);
}

void UI_CreateTask::InputField_HandlePersonLabel(const std::string& label) {
  chosenHugPersonLabel = kinwell::engine::TrimSpaces(label);
}

// The avatar is kept twice: the card needs it for display and for later taps, and
// OnClick_CreateTask reads the screen's own copy. Updating only the card would create the task
// with the earlier avatar.
void UI_CreateTask::IconSelected(const PersonIconById& personById, const std::string& newLabel) {
  if (lastHugPersonItemSelected) {
    lastHugPersonItemSelected->ChangePersonIconSelected(personById);
    lastHugPersonItemSelected->ChangeSelectedName(newLabel);
  }
  personIconById = personById;
}

// Returns nothing, which lets OnClick_CreateTask, also void, refuse and leave in one return
// statement. Only the two separator checks pass false for logIt.
void UI_CreateTask::Refuse(const std::string& message, bool logIt) {
  Screens::ShowModal("", message, NotificationType::Error);
  if (logIt) MM::Log(message);
  ClickSound();
}

void UI_CreateTask::OnClick_CreateTask() {
  // A second tap while the screen slides out makes nothing; the next opening re-arms it.
  if (created_) return;
  // A refusal leaves created_ false, so the person can correct the input and tap again.
  if (chosenHugPerson == HugPerson::None)
    return Refuse("You need to choose hug person to create task.", true);
  if (amountOfReps <= 0) return Refuse("Set amount of hugs bigger than 0.", true);
  // The input handlers only trim spaces, so this is where separators in the name and the label are
  // caught.
  if (taskui::HasSeparators(chosenTaskName))
    return Refuse("Task name contains inapropriate symbols", false);
  if (taskui::HasSeparators(chosenHugPersonLabel))
    return Refuse("Person label contains inapropriate symbols", false);

  // The screen stayed open into the first day's last minute: a task for it would be over
  // before it began. The days move on, the slider keeps its place, and the person sees the
  // day the task is now for before tapping again.
  if (expirationDate.Date() + kDeadlineInDay <= kinwell::engine::Now()) {
    // Example: the 10th is chosen and the clock reads 23:59:00 on the 10th. The deadline equals
    // the present moment, the test holds, and the rebuilt days start on the 11th.
    InitDays();
    const float index = chosenDateSliderManager && chosenDateSliderManager->slider
                            ? chosenDateSliderManager->slider->value
                            : 0.0f;
    // Replaces the expired date before the message names it. Without this call expirationDate
    // would stay on the old day and the next tap would be refused again.
    DayChoice_OnValueChanged(index);
    return Refuse(fmt::format(fmt::runtime(strDayIsOver), taskui::MonthAndDay(expirationDate)),
                  true);
  }
  // Date() drops any time of day first, so the deadline is 23:59:00 on the chosen day whether or
  // not the value already carried a time. The reminder is derived from this final value, so it has
  // to be computed afterwards.
  expirationDate = expirationDate.Date() + kDeadlineInDay;
  const DateTime reminder = ClassCollection::GetNotificationDateTime(70, expirationDate);
  const Person person(chosenHugPerson, chosenHugPersonLabel, personIconById.id);
  if (tasksManager) {
    tasksManager->CreateTask(person, reminder, expirationDate, chosenTaskName, amountOfReps);
  } else {
    // Leaving before created_ is set keeps the button armed, and neither the person nor the avatar
    // is remembered for a task that was not made.
    Log().Error("The creation screen has no task lifecycle; the task was not made");
    return;
  }
  created_ = true;
  MM::PeekLastUsedPerson(chosenHugPerson);
  // Stored only once the task has been handed over. ShowStoredAvatar reads this value back, so an
  // avatar picked on an abandoned screen does not return.
  MM::SetHugPersonAssignedAvatarId(chosenHugPerson, personIconById.id);
  if (mainScreen) mainScreen->OnTaskCreated();
}

// The two numbers are the horizontal and vertical positions, from 0 to 1. Both are set by each
// call, so left and bottom lead to the same place, and going right also sets the vertical position
// to 0.
void UI_CreateTask::ScrollToLeft() { taskui::ScrollTo(hugPersonScrollRect, 0, 0); }
void UI_CreateTask::ScrollToRight() { taskui::ScrollTo(hugPersonScrollRect, 1, 0); }
void UI_CreateTask::ScrollToTop() { taskui::ScrollTo(hugPersonScrollRect, 0, 1); }
void UI_CreateTask::ScrollToBottom() { taskui::ScrollTo(hugPersonScrollRect, 0, 0); }

// ---- calendar strip ----

void UI_CalendarButton::SetUp(UI_CalendarDate* owner, DateTime date) {
  // The owner has to be set before SetPressed below, which takes its colours from the calendar and
  // paints nothing without one.
  calendar = owner;
  day = date;
  available = true;
  taskui::SetText(dayTxt, std::to_string(date.Day()));
  SetPressed(false);
}

void UI_CalendarButton::SetPressed(bool state) {
  pressed = state;
  // A button without a separate background colours its own node, and an image is added if that
  // node has none. The pressed flag is recorded even when there is nothing to paint.
  GameObject* bg = background ? background.get() : gameObject;
  if (bg && calendar) {
    if (!bg->image) bg->image.emplace();
    bg->image->color = state ? calendar->colorPressed : calendar->colorUnpressed;
  }
}

void UI_CalendarButton::OnClick_Pressed() {
  if (calendar) calendar->OnButtonPressed(this);
}

// Takes the first creation screen found in the scene; createTask stays null when there is none.
void UI_CalendarDate::Awake() {
  if (auto* scene = kinwell::engine::ActiveScene()) {
    auto found = scene->FindAll<UI_CreateTask>();
    if (!found.empty()) createTask = found.front();
  }
}

// Appends one button for each date, in the order given, and keeps those already there. Without a
// scene or a template it adds nothing.
void UI_CalendarDate::AddDaysForThisWeek(const std::vector<DateTime>& dates) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !dayButtonTemplate) return;
  for (DateTime d : dates) {
    // Buttons go under buttonsHolder if it is set, otherwise straight under this component's node.
    auto* button = scene->Instantiate<UI_CalendarButton>(
        dayButtonTemplate, buttonsHolder ? buttonsHolder.get() : gameObject);
    if (!button) continue;
    button->SetUp(this, d);
    buttons.push_back(button);
  }
}

// Visits each button, so pressing one releases the rest. Pressing the same button again leaves it
// pressed.
void UI_CalendarDate::OnButtonPressed(UI_CalendarButton* button) {
  for (auto& b : buttons) b->SetPressed(b == button);
}

// The references to the owning screen are not listed here; InitCard sets them in code.
KINWELL_CLASS_TABLE(UI_HugPersonItem,
                    .Field("assignedHugPerson", &UI_HugPersonItem::assignedHugPerson)
                        .Field("appliedTaskType", &UI_HugPersonItem::appliedTaskType)
                        .Field("personIconById", &UI_HugPersonItem::personIconById)
                        .Field("assignedPersonName", &UI_HugPersonItem::assignedPersonName)
                        .Ref("HugPersonText", &UI_HugPersonItem::HugPersonText)
                        .Ref("NameText", &UI_HugPersonItem::NameText)
                        .Ref("personIconImage", &UI_HugPersonItem::personIconImage)
                        .Ref("imageSelected", &UI_HugPersonItem::imageSelected)
                        .Ref("imageDeselected", &UI_HugPersonItem::imageDeselected)
                        .Ref("greenSelection", &UI_HugPersonItem::greenSelection)
                        .Ref("greenSelectionCheckMark", &UI_HugPersonItem::greenSelectionCheckMark)
                        .Ref("ChooseAvatarButton", &UI_HugPersonItem::ChooseAvatarButton)
                        .Ref("cardButton", &UI_HugPersonItem::cardButton)
                        .Action("OnClick_HugItemClicked", &UI_HugPersonItem::OnClick_HugItemClicked)
                        .Action("OnClick_ChooseAvatar", &UI_HugPersonItem::OnClick_ChooseAvatar)
                        .Action("Recorded_AssignProperIcon",
                                &UI_HugPersonItem::Recorded_AssignProperIcon)
                        .Action("ChangeSelectedName", &UI_HugPersonItem::ChangeSelectedName))

KINWELL_CLASS_TABLE(
    UI_CreateTask,
    .Field("chosenHugPerson", &UI_CreateTask::chosenHugPerson)
        .Ref("templates", &UI_CreateTask::templates)
        .Ref("tasksManager", &UI_CreateTask::tasksManager)
        .Ref("mainScreen", &UI_CreateTask::mainScreen)
        .Ref("iconChoice", &UI_CreateTask::iconChoice)
        .Ref("recentHugs", &UI_CreateTask::recentHugs)
        .Ref("nameTask", &UI_CreateTask::nameTask)
        .Field("chosenHugPersonLabel", &UI_CreateTask::chosenHugPersonLabel)
        .Field("chosenTaskName", &UI_CreateTask::chosenTaskName)
        .Field("amountOfReps", &UI_CreateTask::amountOfReps)
        .Field("personIconById", &UI_CreateTask::personIconById)
        .Ref("taskName", &UI_CreateTask::taskName)
        .Ref("cardsHolder", &UI_CreateTask::cardsHolder)
        .Ref("hugPersonScrollRect", &UI_CreateTask::hugPersonScrollRect)
        .Ref("repsChosenTxt", &UI_CreateTask::repsChosenTxt)
        .Ref("repsAmountSliderManager", &UI_CreateTask::repsAmountSliderManager)
        .Ref("chosenDateSliderManager", &UI_CreateTask::chosenDateSliderManager)
        .Ref("daysChoiceMinDay", &UI_CreateTask::daysChoiceMinDay)
        .Ref("daysChoiceMaxDay", &UI_CreateTask::daysChoiceMaxDay)
        .Ref("daysChoiceChosenDay", &UI_CreateTask::daysChoiceChosenDay)
        .Action("SetDefaultData", &UI_CreateTask::SetDefaultData)
        .Action("InputField_HandleAmountOfReps", &UI_CreateTask::InputField_HandleAmountOfReps)
        .Action("OnClick_AmountOfReps_Plus", &UI_CreateTask::OnClick_AmountOfReps_Plus)
        .Action("OnClick_AmountOfReps_Minus", &UI_CreateTask::OnClick_AmountOfReps_Minus)
        .Action("InitAmountsSlider_Data", &UI_CreateTask::InitAmountsSlider_Data)
        .Action("DayChoice_OnValueChanged", &UI_CreateTask::DayChoice_OnValueChanged)
        .Action("OnClick_EditTaskName", &UI_CreateTask::OnClick_EditTaskName)
        .Action("InputField_HandleTaskName", &UI_CreateTask::InputField_HandleTaskName)
        .Action("InputField_HandlePersonLabel", &UI_CreateTask::InputField_HandlePersonLabel)
        .Action("OnClick_CreateTask", &UI_CreateTask::OnClick_CreateTask)
        .Action("ScrollToLeft", &UI_CreateTask::ScrollToLeft)
        .Action("ScrollToRight", &UI_CreateTask::ScrollToRight)
        .Action("ScrollToTop", &UI_CreateTask::ScrollToTop)
        .Action("ScrollToBottom", &UI_CreateTask::ScrollToBottom))

KINWELL_CLASS_TABLE(UI_CalendarButton,
                    .Ref("dayTxt", &UI_CalendarButton::dayTxt)
                        .Ref("background", &UI_CalendarButton::background)
                        .Field("pressed", &UI_CalendarButton::pressed)
                        .Action("OnClick_Pressed", &UI_CalendarButton::OnClick_Pressed))

KINWELL_CLASS_TABLE(UI_CalendarDate, .Ref("dayButtonTemplate", &UI_CalendarDate::dayButtonTemplate)
                                         .Ref("buttonsHolder", &UI_CalendarDate::buttonsHolder)
                                         .Field("colorPressed", &UI_CalendarDate::colorPressed)
                                         .Field("colorUnpressed", &UI_CalendarDate::colorUnpressed))
