#include "ui/UI_CreateTask.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/AppManager.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "model/TasksManager.h"
#include "ui/IconChoiceManager.h"
#include "ui/RecentHugsManager.h"
#include "ui/TaskUiWidgets.h"
#include "ui/UI_Manager.h"
#include "ui/UI_CTask_AddSubTask.h"

using kinwell::engine::DateTime;
using kinwell::engine::GameObject;
using kinwell::engine::Log;
using MM = MemoryManager_Core;

namespace {
AppManager* App() { return AppManager::instance; }
void ClickSound() {
  if (auto* app = App()) app->MakeButtonClickSound();
}
TemplateHolder* Templates() {
  if (auto* app = App(); app && app->templateHolder) return app->templateHolder;
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene) return nullptr;
  auto all = scene->FindAll<TemplateHolder>();
  return all.empty() ? nullptr : all.front();
}
}  // namespace

// ---- person card ----

void UI_HugPersonItem::InitCommon(int i_HugPerson, const std::string& name) {
  assignedHugPerson = static_cast<HugPerson>(i_HugPerson + 1);
  taskui::SetText(HugPersonText, ToString(assignedHugPerson));
  ChangeSelectedName(name);
  AssignProperIcon();
}

void UI_HugPersonItem::InitCard(UI_CreateTask* owner, int i_HugPerson, const std::string& name) {
  createTask = owner;
  InitCommon(i_HugPerson, name);
}

void UI_HugPersonItem::InitCard(UI_CTask_AddSubTask* owner, int i_HugPerson,
                                const std::string& name) {
  addSubTask = owner;
  InitCommon(i_HugPerson, name);
}

void UI_HugPersonItem::AssignProperIcon() {
  auto* templates = Templates();
  auto entry = templates ? templates->GetDefaultSpriteForHugType(assignedHugPerson) : std::nullopt;
  if (!entry) {
    Log().Error(fmt::format("Couldn't get proper person icon by HugPerson [{0}]",
                            ToString(assignedHugPerson)));
    return;
  }
  ChangePersonIconSelected(*entry);
}

void UI_HugPersonItem::Recorded_AssignProperIcon(int id) {
  auto* templates = Templates();
  if (!templates) return;
  if (auto entry = templates->GetProperPersonSpriteById(id)) ChangePersonIconSelected(*entry);
}

void UI_HugPersonItem::ShowStoredAvatar() {
  const int32_t id = MM::GetHugPersonAssignedAvatarId(assignedHugPerson);
  if (id != -1) Recorded_AssignProperIcon(id);
  else AssignProperIcon();
}

void UI_HugPersonItem::OnClick_HugItemClicked() {
  ClickSound();
  if (appliedTaskType == TaskType::SimpleTask && createTask) {
    createTask->DeselectAllExceptGivenItem(this);
    createTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  } else if (appliedTaskType == TaskType::ComplexTask && addSubTask) {
    addSubTask->DeselectAllExceptGivenItem(this);
    addSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  }
  SetItemSelected(true);
}

void UI_HugPersonItem::SetItemSelected(bool state) {
  taskui::Show(imageSelected, state);
  taskui::Show(ChooseAvatarButton, state);
  taskui::Show(greenSelection, state);
  taskui::Show(greenSelectionCheckMark, state);
  taskui::Show(imageDeselected, !state);
}

void UI_HugPersonItem::InitialSelection() {
  SetItemSelected(true);
  if (appliedTaskType == TaskType::SimpleTask && createTask)
    createTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  else if (appliedTaskType == TaskType::ComplexTask && addSubTask)
    addSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
}

void UI_HugPersonItem::OnClick_ChooseAvatar() {
  ClickSound();
  auto* app = App();
  if (!app) return;
  app->MakeShowModalSound();
  if (app->iconChoiceManager)
    app->iconChoiceManager->OpenSelectionPanel(personIconById, appliedTaskType, assignedHugPerson);
}

void UI_HugPersonItem::ChangePersonIconSelected(const PersonIconById& entry) {
  personIconById = entry;
  taskui::SetSprite(personIconImage, entry.sprite);
}

void UI_HugPersonItem::ChangeSelectedName(const std::string& newName) {
  assignedPersonName = newName;
  taskui::Show(NameText, !newName.empty());
  if (!newName.empty()) taskui::SetText(NameText, newName);
}

// ---- the creation screen ----

void UI_CreateTask::Awake() {
  if (auto* scene = kinwell::engine::ActiveScene()) {
    auto found = scene->FindAll<TasksManager>();
    if (!found.empty()) tasksManager = found.front();
  }
  BuildCards();
  InitDays();
}

void UI_CreateTask::InitDays() {
  days = taskui::DaysFromToday(5);
  if (chosenDateSliderManager && chosenDateSliderManager->slider) {
    auto& s = *chosenDateSliderManager->slider;
    s.min = 0;
    s.max = 4;
    s.wholeNumbers = true;
  }
  taskui::SetText(daysChoiceMinDay, std::to_string(days.front().Day()));
  taskui::SetText(daysChoiceMaxDay, std::to_string(days.back().Day()));
}

void UI_CreateTask::BuildCards() {
  hugPeopleCards.clear();
  auto* templates = Templates();
  auto* scene = kinwell::engine::ActiveScene();
  if (!cardsHolder || !templates || !templates->HugPersonChoiceItem || !scene) {
    Log().Error("The creation screen cannot build its person cards");
    return;
  }
  taskui::DestroyChildren(cardsHolder);
  for (int i = 0; i <= 10; ++i) {
    GameObject* obj = scene->Instantiate(templates->HugPersonChoiceItem, cardsHolder);
    auto* card = obj ? obj->GetComponentInChildren<UI_HugPersonItem>() : nullptr;
    if (!card) continue;
    obj->scale = {1, 1};
    card->appliedTaskType = TaskType::SimpleTask;
    hugPeopleCards.push_back(card);
    card->InitCard(this, i, "");
  }
}

void UI_CreateTask::SetDefaultData() {
  created_ = false;
  chosenHugPersonLabel.clear();
  chosenTaskName.clear();
  taskui::SetText(taskName, strDefaultTaskName);
  amountOfReps = CONST_defaultHugsAmountSliderValue;
  ShowReps();
  InitAmountsSlider_Data(CONST_defaultHugsAmountSliderMaximum);
  // Days made before midnight would offer yesterday as today, and a task made for it would be
  // overdue at once: an app (or `kinwell serve`) left running gets them made afresh.
  if (taskui::DaysAreStale(days)) InitDays();
  if (chosenDateSliderManager && chosenDateSliderManager->slider)
    chosenDateSliderManager->slider->SetValueWithoutNotify(2);
  DayChoice_OnValueChanged(2);
  SortCardsAndSetLastUsedIcons(true);
  ScrollToLeft();
}

void UI_CreateTask::SortCardsAndSetLastUsedIcons(bool selectFirst) {
  MM::GetLastUsedPeopleToList();
  const std::vector<int32_t> order = MM::LastRecordedUsedPeople;
  int place = 0;
  for (int32_t rel : order) {
    UI_HugPersonItem* card = GetProperCardByHugType(rel);
    if (!card) continue;
    if (cardsHolder && card->gameObject && card->gameObject->parent == cardsHolder) {
      auto& kids = cardsHolder->children;
      // Rows on their way out stay in front and do not count as places.
      std::stable_partition(kids.begin(), kids.end(), [](const auto& k) { return k->markedForDestroy; });
      const int gone = static_cast<int>(std::count_if(
          kids.begin(), kids.end(), [](const auto& k) { return k->markedForDestroy; }));
      auto it = std::find_if(kids.begin(), kids.end(),
                             [&](const auto& k) { return k.get() == card->gameObject; });
      if (it != kids.end() && gone + place < static_cast<int>(kids.size())) {
        auto node = std::move(*it);
        kids.erase(it);
        kids.insert(kids.begin() + gone + place, std::move(node));
      }
    }
    ++place;
    card->ChangeSelectedName(MM::GetHugPersonLastLabel(static_cast<HugPerson>(rel)));
  }
  for (auto& card : hugPeopleCards) card->ShowStoredAvatar();
  if (!selectFirst || order.empty()) return;
  if (UI_HugPersonItem* first = GetProperCardByHugType(order.front())) {
    DeselectAllExceptGivenItem(first);
    first->InitialSelection();
  }
  chosenHugPersonLabel = MM::GetHugPersonLastLabel(static_cast<HugPerson>(order.front()));
}

int UI_CreateTask::CardPlace(const UI_HugPersonItem* card) const {
  if (!cardsHolder || !card) return -1;
  int i = 0;
  for (const auto& k : cardsHolder->children) {
    if (k.get() == card->gameObject) return i;
    if (!k->markedForDestroy) ++i;
  }
  return -1;
}

void UI_CreateTask::OnSelected_HandleHugPerson(HugPerson choice, const PersonIconById& iconById,
                                               UI_HugPersonItem* card) {
  chosenHugPerson = choice;
  personIconById = iconById;
  lastHugPersonItemSelected = card;
  chosenHugPersonLabel = MM::GetHugPersonLastLabel(choice);
  auto* app = App();
  if (app && app->recentHugsManager && card)
    app->recentHugsManager->CheckSelectedPerson(card->assignedHugPerson, card->assignedPersonName,
                                                taskui::SpriteOf(card->personIconImage));
}

void UI_CreateTask::DeselectAllExceptGivenItem(UI_HugPersonItem* item) {
  for (auto& card : hugPeopleCards)
    if (card != item) card->SetItemSelected(false);
}

UI_HugPersonItem* UI_CreateTask::GetProperCardByHugType(int hugType) {
  for (auto& card : hugPeopleCards)
    if (static_cast<int>(card->assignedHugPerson) == hugType) return card;
  return nullptr;
}

void UI_CreateTask::ShowReps() { taskui::SetText(repsChosenTxt, std::to_string(amountOfReps)); }

void UI_CreateTask::InputField_HandleAmountOfReps(float amount) {
  taskui::SetText(repsChosenTxt, fmt::format("{}", amount));
  amountOfReps = static_cast<int32_t>(amount);
}

void UI_CreateTask::OnClick_AmountOfReps_Plus() {
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, +1, [this] { ShowReps(); });
}

void UI_CreateTask::OnClick_AmountOfReps_Minus() {
  taskui::StepSliderCount(repsAmountSliderManager, amountOfReps, -1, [this] { ShowReps(); });
}

void UI_CreateTask::InitAmountsSlider_Data(int maxAmount) {
  if (!repsAmountSliderManager || !repsAmountSliderManager->slider) return;
  auto& s = *repsAmountSliderManager->slider;
  s.max = static_cast<float>(maxAmount > 9 ? maxAmount : CONST_defaultHugsAmountSliderMaximum);
  // The count follows the slider, also when the value stays where it was.
  s.SetValueWithoutNotify(static_cast<float>(CONST_defaultHugsAmountSliderValue));
  InputField_HandleAmountOfReps(s.value);
}

void UI_CreateTask::DayChoice_OnValueChanged(float newValue) {
  if (days.empty()) return;
  const int index = std::clamp(static_cast<int>(newValue), 0, static_cast<int>(days.size()) - 1);
  taskui::SetText(daysChoiceChosenDay, taskui::MonthAndDay(days[index]));
  expirationDate = days[index];
}

void UI_CreateTask::OnClick_EditTaskName() {
  if (auto* app = App(); app && app->ui_NameTask)
    app->ui_NameTask->OpenNameTaskPanel(TaskType::SimpleTask);
}

void UI_CreateTask::InputField_HandleTaskName(const std::string& typed) {
  // A name of spaces only counts as none.
  const std::string name = kinwell::engine::TrimSpaces(typed);
  chosenTaskName = name;
  taskui::SetText(taskName, name.empty() ? strDefaultTaskName : name);
}

void UI_CreateTask::InputField_HandlePersonLabel(const std::string& label) {
  chosenHugPersonLabel = kinwell::engine::TrimSpaces(label);
}

void UI_CreateTask::IconSelected(const PersonIconById& personById, const std::string& newLabel) {
  if (lastHugPersonItemSelected) {
    lastHugPersonItemSelected->ChangePersonIconSelected(personById);
    lastHugPersonItemSelected->ChangeSelectedName(newLabel);
  }
  personIconById = personById;
}

void UI_CreateTask::Refuse(const std::string& message, bool logIt) {
  auto* app = App();
  if (app) app->CreateNotification("", message, NotificationType::Error);
  if (logIt) MM::Log(message);
  ClickSound();
}

void UI_CreateTask::OnClick_CreateTask() {
  // A second tap while the screen slides out makes nothing; the next opening re-arms it.
  if (created_) return;
  if (chosenHugPerson == HugPerson::None)
    return Refuse("You need to choose hug person to create task.", true);
  if (amountOfReps <= 0) return Refuse("Set amount of hugs bigger than 0.", true);
  if (taskui::HasSeparators(chosenTaskName))
    return Refuse("Task name contains inapropriate symbols", false);
  if (taskui::HasSeparators(chosenHugPersonLabel))
    return Refuse("Person label contains inapropriate symbols", false);

  expirationDate = expirationDate.Date().AddDays(1).AddMinutes(-1);
  const DateTime reminder = ClassCollection::GetNotificationDateTime(70, expirationDate);
  const Person person(chosenHugPerson, chosenHugPersonLabel, personIconById.id);
  if (tasksManager) {
    tasksManager->CreateTask(person, reminder, expirationDate, chosenTaskName, amountOfReps);
  } else {
    Log().Error("The creation screen has no task lifecycle; the task was not made");
    return;
  }
  created_ = true;
  MM::PeekLastUsedPerson(chosenHugPerson);
  MM::SetHugPersonAssignedAvatarId(chosenHugPerson, personIconById.id);
  if (auto* app = App(); app && app->UI) app->UI->OnTaskCreated();
}

namespace {
void ScrollTo(GameObject* area, float x, float y) {
  if (!area || !area->scroll) return;
  // Normalised as (x, y) with y = 1 at the top; the node keeps one position along its axis.
  area->scroll->position = area->scroll->horizontal ? x : 1.f - y;
}
}  // namespace

void UI_CreateTask::ScrollToLeft() { ScrollTo(hugPersonScrollRect, 0, 0); }
void UI_CreateTask::ScrollToRight() { ScrollTo(hugPersonScrollRect, 1, 0); }
void UI_CreateTask::ScrollToTop() { ScrollTo(hugPersonScrollRect, 0, 1); }
void UI_CreateTask::ScrollToBottom() { ScrollTo(hugPersonScrollRect, 0, 0); }

// ---- calendar strip ----

void UI_CalendarButton::SetUp(UI_CalendarDate* owner, DateTime date) {
  calendar = owner;
  day = date;
  available = true;
  taskui::SetText(dayTxt, std::to_string(date.Day()));
  SetPressed(false);
}

void UI_CalendarButton::SetPressed(bool state) {
  pressed = state;
  GameObject* bg = background ? background.get() : gameObject;
  if (bg && calendar) {
    if (!bg->image) bg->image.emplace();
    bg->image->color = state ? calendar->colorPressed : calendar->colorUnpressed;
  }
}

void UI_CalendarButton::OnClick_Pressed() {
  if (calendar) calendar->OnButtonPressed(this);
}

void UI_CalendarDate::Awake() {
  if (auto* scene = kinwell::engine::ActiveScene()) {
    auto found = scene->FindAll<UI_CreateTask>();
    if (!found.empty()) createTask = found.front();
  }
}

void UI_CalendarDate::AddDaysForThisWeek(const std::vector<DateTime>& dates) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !dayButtonTemplate) return;
  for (DateTime d : dates) {
    auto* button = scene->Instantiate<UI_CalendarButton>(dayButtonTemplate,
                                                         buttonsHolder ? buttonsHolder.get() : gameObject);
    if (!button) continue;
    button->SetUp(this, d);
    buttons.push_back(button);
  }
}

void UI_CalendarDate::OnButtonPressed(UI_CalendarButton* button) {
  for (auto& b : buttons) b->SetPressed(b == button);
}

KINWELL_REGISTER_CLASS(UI_HugPersonItem,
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
    .Action("Recorded_AssignProperIcon", &UI_HugPersonItem::Recorded_AssignProperIcon)
    .Action("ChangeSelectedName", &UI_HugPersonItem::ChangeSelectedName))

KINWELL_REGISTER_CLASS(UI_CreateTask,
    .Field("chosenHugPerson", &UI_CreateTask::chosenHugPerson)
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

KINWELL_REGISTER_CLASS(UI_CalendarButton,
    .Ref("dayTxt", &UI_CalendarButton::dayTxt)
    .Ref("background", &UI_CalendarButton::background)
    .Field("pressed", &UI_CalendarButton::pressed)
    .Action("OnClick_Pressed", &UI_CalendarButton::OnClick_Pressed))

KINWELL_REGISTER_CLASS(UI_CalendarDate,
    .Ref("dayButtonTemplate", &UI_CalendarDate::dayButtonTemplate)
    .Ref("buttonsHolder", &UI_CalendarDate::buttonsHolder)
    .Field("colorPressed", &UI_CalendarDate::colorPressed)
    .Field("colorUnpressed", &UI_CalendarDate::colorUnpressed))
