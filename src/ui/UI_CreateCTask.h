#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/time.h"
#include "model/ClassCollection.h"

class TemplateHolder;
class UI_Manager;
class UI_NameTask;
class UI_CTask_AddSubTask;

// The complex task creation screen: at least three sub-tasks, a last day among thirty and an
// optional name.
class UI_CreateCTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CreateCTask)
 public:
  using Node = kinwell::engine::GameObject;
  static inline const std::string strDefaultName = "Multi Task";
  static inline const std::string strTooFewSubTasks =
      "You need at lest 3 sub task to create complex task";
  static constexpr int kDaysOffered = 30;
  static constexpr int kPresetDay = 15;
  // A complex task ends at 23:59:59 of its day.
  static constexpr kinwell::engine::TimeSpan kDeadlineInDay{0, 23, 59, 59};
  static constexpr int kMinSubTasks = 3;
  static constexpr double kSheetCloseSeconds = 0.35;

  std::vector<std::shared_ptr<TaskToDo>> subTasks;
  std::string chosenTaskName;
  kinwell::engine::DateTime expirationDate;
  std::vector<kinwell::engine::DateTime> days;

  kinwell::engine::Ref<Node> taskName;
  kinwell::engine::Ref<Node> chosenDateSliderManager;
  kinwell::engine::Ref<Node> daysChoiceMinDay;
  kinwell::engine::Ref<Node> daysChoiceMaxDay;
  kinwell::engine::Ref<Node> daysChoiceChosenDay;
  kinwell::engine::Ref<Node> subTasksHolder;
  kinwell::engine::Ref<Node> clickBlockingPanel;
  kinwell::engine::Ref<kinwell::engine::Animation> addSubTask_open;
  kinwell::engine::Ref<kinwell::engine::Animation> addSubTask_close;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<UI_NameTask> nameTask;
  kinwell::engine::Ref<UI_CTask_AddSubTask> addSubTask;

  void Awake() override;
  void SetDefaultData();
  void InitCalendarDays();
  void DayChoice_OnValueChanged(float newValue);
  void OnClick_EditTaskName();
  void InputField_HandleTaskName(const std::string& name);
  void OpenAddSubTaskPanel();
  void CloseAddSubTaskPanel();
  void AddSubTaskAndClosePanel(const std::shared_ptr<TaskToDo>& subTask);
  void UpdateSubTasksList();
  void OnClick_CreateComplexTask();

 private:
  bool created_ = false;  // a task was made since the screen opened
  void SheetClosing();
  // The editor sheet is drawn only while open or closing, so its cards stay out of the page.
  void ShowSheet(bool on);
  kinwell::engine::InvokeId sheetHide_ = 0;
};

// The button heading the sub-task list: opens the sub-task editor.
class AddSubTaskBtn : public kinwell::engine::Component {
  KINWELL_COMPONENT(AddSubTaskBtn)
 public:
  void OnClick_AddSubTask();
  kinwell::engine::Ref<UI_CreateCTask> screen;  // set by the screen that shows the button
};
