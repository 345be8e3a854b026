#pragma once
// The simple task creation screen, its person cards and the calendar strip.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/time.h"
#include "model/Enums.h"
#include "ui/PersonCardPicker.h"
#include "ui/TemplateHolder.h"

class TasksManager;
class UI_CreateTask;
class UI_CTask_AddSubTask;
class TemplateHolder;
class UI_Manager;
class IconChoiceManager;
class RecentHugsManager;
class UI_NameTask;

// One person card: a relationship with its label and avatar.
class UI_HugPersonItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_HugPersonItem)
 public:
  using GameObject = kinwell::engine::GameObject;

  HugPerson assignedHugPerson = HugPerson::None;
  TaskType appliedTaskType = TaskType::SimpleTask;
  PersonIconById personIconById;
  std::string assignedPersonName;
  kinwell::engine::Ref<GameObject> HugPersonText;
  kinwell::engine::Ref<GameObject> NameText;
  kinwell::engine::Ref<GameObject> personIconImage;
  kinwell::engine::Ref<GameObject> imageSelected;
  kinwell::engine::Ref<GameObject> imageDeselected;
  kinwell::engine::Ref<GameObject> greenSelection;
  kinwell::engine::Ref<GameObject> greenSelectionCheckMark;
  kinwell::engine::Ref<GameObject> ChooseAvatarButton;
  kinwell::engine::Ref<GameObject> cardButton;  // the card's tap area

  kinwell::engine::Ref<UI_CreateTask> createTask;
  kinwell::engine::Ref<UI_CTask_AddSubTask> addSubTask;

  void InitCard(UI_CreateTask* owner, int i_HugPerson, const std::string& name);
  // The sub-task editor of complex task creation drives its own selection.
  void InitCard(UI_CTask_AddSubTask* owner, int i_HugPerson, const std::string& name);
  void AssignProperIcon();
  void Recorded_AssignProperIcon(int id);
  // The avatar last used for this relationship, or its default when none was: an avatar
  // picked on a screen that was then left without a task is not kept.
  void ShowStoredAvatar();
  void OnClick_HugItemClicked();
  void SetItemSelected(bool state);
  void InitialSelection();
  void OnClick_ChooseAvatar();
  void ChangePersonIconSelected(const PersonIconById& entry);
  void ChangeSelectedName(const std::string& newName);

 private:
  void InitCommon(int i_HugPerson, const std::string& name);
  // The templates of the screen that made the card.
  TemplateHolder* Templates() const;
};

class UI_CreateTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CreateTask)
 public:
  using GameObject = kinwell::engine::GameObject;
  using DateTime = kinwell::engine::DateTime;

  static constexpr int32_t CONST_defaultHugsAmountSliderValue = 5;
  static constexpr int32_t CONST_defaultHugsAmountSliderMaximum = 10;
  static inline const std::string strDefaultTaskName = "Time Task";
  // The day strip: today (or tomorrow, once today's deadline has passed) and the next four.
  static constexpr int kDaysOffered = 5;
  // A task ends at 23:59:00 of its day.
  static constexpr kinwell::engine::TimeSpan kDeadlineInDay{0, 23, 59, 0};
  static inline const std::string strDayIsOver =
      "Today is over for new tasks. The task is now for {0}: tap Create to make it.";

  HugPerson chosenHugPerson = HugPerson::None;
  std::string chosenHugPersonLabel;
  std::string chosenTaskName;
  int32_t amountOfReps = CONST_defaultHugsAmountSliderValue;
  DateTime expirationDate;
  PersonIconById personIconById;
  kinwell::engine::Ref<UI_HugPersonItem> lastHugPersonItemSelected;
  PersonCardPicker cards;
  std::vector<DateTime> days;

  kinwell::engine::Ref<GameObject> taskName;
  kinwell::engine::Ref<GameObject> cardsHolder;
  kinwell::engine::Ref<GameObject> hugPersonScrollRect;
  kinwell::engine::Ref<GameObject> repsChosenTxt;
  kinwell::engine::Ref<GameObject> repsAmountSliderManager;
  kinwell::engine::Ref<GameObject> chosenDateSliderManager;
  kinwell::engine::Ref<GameObject> daysChoiceMinDay;
  kinwell::engine::Ref<GameObject> daysChoiceMaxDay;
  kinwell::engine::Ref<GameObject> daysChoiceChosenDay;
  kinwell::engine::Ref<TasksManager> tasksManager;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<IconChoiceManager> iconChoice;
  kinwell::engine::Ref<RecentHugsManager> recentHugs;
  kinwell::engine::Ref<UI_NameTask> nameTask;

  void Awake() override;

  void SetDefaultData();
  // The five days from the first open day (today until 23:59, then tomorrow), the day
  // slider's range and its end texts.
  void InitDays();
  void OnSelected_HandleHugPerson(HugPerson choice, const PersonIconById& personIconById,
                                  UI_HugPersonItem* hugPersonItemSelected);
  void DeselectAllExceptGivenItem(UI_HugPersonItem* item);
  UI_HugPersonItem* GetProperCardByHugType(int hugType);
  void InputField_HandleAmountOfReps(float amount);
  void OnClick_AmountOfReps_Plus();
  void OnClick_AmountOfReps_Minus();
  void InitAmountsSlider_Data(int maxAmount);
  void DayChoice_OnValueChanged(float newValue);
  void OnClick_EditTaskName();
  void InputField_HandleTaskName(const std::string& name);
  void InputField_HandlePersonLabel(const std::string& label);
  void IconSelected(const PersonIconById& personById, const std::string& newLabel);
  void OnClick_CreateTask();
  void ScrollToLeft();
  void ScrollToRight();
  void ScrollToTop();
  void ScrollToBottom();
  void SortCardsAndSetLastUsedIcons(bool selectFirst);

 private:
  bool created_ = false;  // a task was made since the screen opened
  void Refuse(const std::string& message, bool logIt);
  void ShowReps();
};

// A day button of the calendar strip.
class UI_CalendarButton : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CalendarButton)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> dayTxt;
  kinwell::engine::Ref<kinwell::engine::GameObject> background;
  class UI_CalendarDate* calendar = nullptr;
  kinwell::engine::DateTime day;
  bool available = true;
  bool pressed = false;

  void SetUp(UI_CalendarDate* owner, kinwell::engine::DateTime date);
  void SetPressed(bool state);
  void OnClick_Pressed();
};

// A row of day buttons the layout may place on the creation screen; it does not change
// the chosen day (the day slider does).
class UI_CalendarDate : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CalendarDate)
 public:
  const kinwell::engine::Template* dayButtonTemplate = nullptr;
  kinwell::engine::Ref<kinwell::engine::GameObject> buttonsHolder;
  std::string colorPressed = "#7c5cd6";
  std::string colorUnpressed = "#ffffff";
  kinwell::engine::Ref<UI_CreateTask> createTask;
  std::vector<kinwell::engine::Ref<UI_CalendarButton>> buttons;

  void Awake() override;
  void AddDaysForThisWeek(const std::vector<kinwell::engine::DateTime>& days);
  void OnButtonPressed(UI_CalendarButton* button);
};
