#pragma once
// The person label and avatar panel, and the task name panel, shared by the creation screens.
#include <optional>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/Enums.h"
#include "ui/TemplateHolder.h"

class IconChoiceManager;
class UI_CreateTask;
class UI_CTask_AddSubTask;
class UI_CreateCTask;

class IconChoiceElement : public kinwell::engine::Component {
  KINWELL_COMPONENT(IconChoiceElement)
 public:
  using GameObject = kinwell::engine::GameObject;

  PersonIconById personIconById;
  IconChoiceManager* iconChoiceManager = nullptr;
  GameObject* chosenIcon = nullptr;
  GameObject* selectionImage = nullptr;
  std::string imageSelected = "frame_selected";
  std::string imageDeselected = "frame_deselected";
  GameObject* checkMark = nullptr;
  GameObject* elementButton = nullptr;  // the element's tap area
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

  static constexpr double kHideDelay = 0.4;

  std::vector<IconChoiceElement*> iconChoiceElements;
  TaskType workingOnTaskType = TaskType::SimpleTask;
  HugPerson assignedHugPerson = HugPerson::None;
  std::optional<PersonIconById> selectedPersonIconById;
  std::string recordedLabelForPerson;
  bool buttonsInteractable = false;

  UI_CreateTask* ui_CreateTask = nullptr;
  UI_CTask_AddSubTask* ui_CTask_AddSubTask = nullptr;
  TemplateHolder* templateHolder = nullptr;
  GameObject* iconChoicePanel = nullptr;
  GameObject* itemsHolder = nullptr;
  GameObject* personNameLabelInputField = nullptr;
  GameObject* HugPerson_NamePersonTxt = nullptr;
  GameObject* HugPerson_ChooseAvatarTxt = nullptr;
  Animation* darkFadeIn = nullptr;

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
};

class UI_NameTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_NameTask)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  static constexpr double kHideDelay = 0.4;

  TaskType lastChosenTaskType = TaskType::SimpleTask;
  bool buttonsInteractable = false;
  GameObject* nameTaskPanel = nullptr;
  GameObject* taskNameInputField = nullptr;
  Animation* darkFadeIn = nullptr;

  void OpenNameTaskPanel(TaskType taskType);
  void InputField_ManageInput(const std::string& text);
  void OnClick_SubmitSelectedName();
  void OnClick_Cancel();

 private:
  void Close();
};
