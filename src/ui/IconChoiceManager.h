/*
 * Both panels remember the task type they were opened for and use it on confirming to choose the
 * screen that gets the result. An IconChoiceElement reports its tap to the manager, which holds
 * the choice and updates the marks of its elements. Each panel owns a pending hide that closing
 * schedules and opening cancels.
 */
#pragma once
#include "ui/TaskUiWidgets.h"
// The person label and avatar panel, and the task name panel, shared by the creation screens.
#include <optional>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/Enums.h"
#include "ui/TemplateHolder.h"

// Forward declarations are enough here, since the classes are named only through Ref members and
// pointers.
class IconChoiceManager;
class UI_CreateTask;
class UI_CTask_AddSubTask;
class UI_CreateCTask;

class IconChoiceElement : public kinwell::engine::Component {
  KINWELL_COMPONENT(IconChoiceElement)
 public:
  using GameObject = kinwell::engine::GameObject;

  PersonIconById personIconById;
  // Set by SetUpImage. Without it a tap only plays the click sound.
  kinwell::engine::Ref<IconChoiceManager> iconChoiceManager;
  kinwell::engine::Ref<GameObject> chosenIcon;
  kinwell::engine::Ref<GameObject> selectionImage;
  std::string imageSelected = "frame_selected";
  std::string imageDeselected = "frame_deselected";
  kinwell::engine::Ref<GameObject> checkMark;
  kinwell::engine::Ref<GameObject> elementButton;  // the element's tap area
  // Mirrors the mark on show. Confirming does not read it but uses the manager's
  // selectedPersonIconById.
  bool selected = false;

  void SetUpImage(const PersonIconById& entry, IconChoiceManager* manager, bool selectedState);
  void SetUpSelected(bool state);
  void OnClick_SelectedIcon();
};

class IconChoiceManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(IconChoiceManager)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  // Time from the start of the closing animation to the hiding of the panel. A closing animation
  // longer than this would be cut short.
  static constexpr double kHideDelay = 0.4;

  // Rebuilt by Awake in the order of the template's personIcons.
  std::vector<kinwell::engine::Ref<IconChoiceElement>> iconChoiceElements;
  TaskType workingOnTaskType = TaskType::SimpleTask;
  HugPerson assignedHugPerson = HugPerson::None;
  // Empty from opening until an element matches the current avatar or is tapped.
  std::optional<PersonIconById> selectedPersonIconById;
  // Set on opening and on each edit of the field, and trimmed only when confirmed.
  std::string recordedLabelForPerson;
  // True from opening to the first confirm or close. It starts false, so both do nothing before
  // the panel has been opened.
  bool buttonsInteractable = false;

  kinwell::engine::Ref<UI_CreateTask> ui_CreateTask;
  kinwell::engine::Ref<UI_CTask_AddSubTask> ui_CTask_AddSubTask;
  kinwell::engine::Ref<TemplateHolder> templateHolder;
  kinwell::engine::Ref<GameObject> iconChoicePanel;
  kinwell::engine::Ref<GameObject> itemsHolder;
  kinwell::engine::Ref<GameObject> personNameLabelInputField;
  kinwell::engine::Ref<GameObject> HugPerson_NamePersonTxt;
  kinwell::engine::Ref<GameObject> HugPerson_ChooseAvatarTxt;
  kinwell::engine::Ref<Animation> darkFadeIn;

  void Awake() override;

  void OpenSelectionPanel(const PersonIconById& selectedElement, TaskType taskType,
                          HugPerson assignedHugPerson);
  void IconWasSelected(IconChoiceElement* selectedElement, const PersonIconById& personIconById);
  void DeselectAll();
  void SelectIconChoiceElementByChosen(const PersonIconById& chosenHugPerson);
  void InputField_HandlePersonLabel(const std::string& newLabel);
  void OnClick_ConfirmSelectedElement();
  void OnClick_CloseSelectionPanel();

 private:
  void Close();
  taskui::PendingHide hide_;
};

class UI_NameTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_NameTask)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  static constexpr double kHideDelay = 0.4;

  // SimpleTask sends the name to createTask, and other values send it to createCTask.
  TaskType lastChosenTaskType = TaskType::SimpleTask;
  bool buttonsInteractable = false;
  kinwell::engine::Ref<GameObject> nameTaskPanel;
  // The screens whose name the panel sets.
  kinwell::engine::Ref<UI_CreateTask> createTask;
  kinwell::engine::Ref<UI_CreateCTask> createCTask;
  kinwell::engine::Ref<GameObject> taskNameInputField;
  kinwell::engine::Ref<Animation> darkFadeIn;

  // Has to come before a submit or cancel, because both return at once while buttonsInteractable
  // is false.
  void OpenNameTaskPanel(TaskType taskType);
  void InputField_ManageInput(const std::string& text);
  void OnClick_SubmitSelectedName();
  void OnClick_Cancel();

 private:
  void Close();
  taskui::PendingHide hide_;
};
