/*
 * Declares a person card that holds one person, the chosen icon and a name, and reports its
 * selection to the sub-task editor that owns it.
 */
#pragma once
// The person card of the creation screens. This form serves the sub-task editor; the simple
// task screen's form comes with that screen.
#include <string>

#include "engine/object.h"
#include "model/Enums.h"
#include "ui/TemplateHolder.h"

class UI_CTask_AddSubTask;

class UI_HugPersonItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_HugPersonItem)
 public:
  using Node = kinwell::engine::GameObject;

  HugPerson assignedHugPerson = HugPerson::None;
  TaskType appliedTaskType = TaskType::SimpleTask;
  // The current icon choice, replaced as a whole by ChangePersonIconSelected.
  PersonIconById personIconById;
  std::string assignedPersonName;
  // Set by InitCard. While it is null, selecting the card changes only its look and nothing is
  // reported.
  UI_CTask_AddSubTask* ui_CTask_AddSubTask = nullptr;

  Node* HugPersonText = nullptr;
  Node* NameText = nullptr;
  Node* personIconImage = nullptr;
  Node* imageSelected = nullptr;
  Node* imageDeselected = nullptr;
  Node* greenSelection = nullptr;
  Node* greenSelectionCheckMark = nullptr;
  Node* ChooseAvatarButton = nullptr;

  void InitCard(UI_CTask_AddSubTask* owner, int i_HugPerson, const std::string& name);
  void AssignProperIcon();
  void Recorded_AssignProperIcon(int id);
  void OnClick_HugItemClicked();
  void SetItemSelected(bool state);
  void InitialSelection();
  void OnClick_ChooseAvatar();
  void ChangePersonIconSelected(const PersonIconById& entry);
  void ChangeSelectedName(const std::string& newName);
};
