/*
 * Runs two panels that task creation uses: one picks a person's avatar and label, the other a task
 * name. Awake builds an element for each template entry; opening the avatar panel marks the
 * current avatar, taps and typing change the choice, and confirming stores the label and sends
 * both to the screen that fits the task type. In both panels opening sets buttonsInteractable and
 * the first confirm or cancel clears it, so further taps during the closing animation do nothing.
 */
#include "ui/IconChoiceManager.h"

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/text.h"
#include "model/MemoryManager_Core.h"
#include "ui/TaskUiWidgets.h"
#include "ui/UI_CreateTask.h"
#include "ui/UI_CTask_AddSubTask.h"
#include "ui/UI_CreateCTask.h"

using kinwell::engine::Animations;
using kinwell::engine::GameObject;
using kinwell::engine::Log;

using taskui::ClickSound;

// ---- avatar element ----

void IconChoiceElement::SetUpImage(const PersonIconById& entry, IconChoiceManager* manager,
                                   bool selectedState) {
  // The whole entry is kept because a tap hands it back to the manager as the choice.
  personIconById = entry;
  iconChoiceManager = manager;
  taskui::SetSprite(chosenIcon, entry.sprite);
  SetUpSelected(selectedState);
}

// Changes this element alone. The manager keeps the selection single by calling it on all its
// elements.
void IconChoiceElement::SetUpSelected(bool state) {
  selected = state;
  taskui::SetSprite(selectionImage, state ? imageSelected : imageDeselected);
  taskui::Show(checkMark, state);
}

void IconChoiceElement::OnClick_SelectedIcon() {
  ClickSound();
  if (iconChoiceManager) iconChoiceManager->IconWasSelected(this, personIconById);
}

// ---- avatar panel ----

void IconChoiceManager::Awake() {
  // The list is emptied before the old children go, so it holds no reference to them even when the
  // check below returns early.
  iconChoiceElements.clear();
  TemplateHolder* templates = templateHolder;
  auto* scene = kinwell::engine::ActiveScene();
  taskui::DestroyChildren(itemsHolder);
  if (!templates || !templates->IconChoiceItem || !scene || !itemsHolder) {
    Log().Error("The avatar panel cannot build its elements");
    return;
  }
  for (const auto& entry : templates->personIcons) {
    GameObject* obj = scene->Instantiate(templates->IconChoiceItem, itemsHolder);
    auto* element = obj ? obj->GetComponentInChildren<IconChoiceElement>() : nullptr;
    // A copy without an IconChoiceElement stays out of the list, which can therefore be shorter
    // than personIcons.
    if (!element) continue;
    obj->scale = {1, 1};
    if (!entry.looks.empty()) obj->label = entry.looks;
    // Elements start deselected; OpenSelectionPanel marks the right one each time the panel opens.
    element->SetUpImage(entry, this, false);
    iconChoiceElements.push_back(element);
  }
}

void IconChoiceManager::OpenSelectionPanel(const PersonIconById& selectedElement, TaskType taskType,
                                           HugPerson relationship) {
  taskui::SetText(HugPerson_ChooseAvatarTxt, ToString(relationship));
  taskui::SetText(HugPerson_NamePersonTxt, "Name " + ToString(relationship));
  // The last choice is dropped first. If the given avatar then matches no element, the choice
  // stays empty and confirming falls back on the avatar the screen already has.
  selectedPersonIconById.reset();
  workingOnTaskType = taskType;
  assignedHugPerson = relationship;
  DeselectAll();
  SelectIconChoiceElementByChosen(selectedElement);
  buttonsInteractable = true;
  // A hide from an earlier close may still be waiting. Left in place, it would hide the panel
  // again shortly after a quick reopening.
  hide_.Cancel(*this);
  taskui::Show(iconChoicePanel, true);
  taskui::Restart(darkFadeIn);
  Animations::Restart("modelPerson_open", gameObject);
  const std::string label = MM::GetHugPersonLastLabel(relationship);
  if (personNameLabelInputField && personNameLabelInputField->input)
    personNameLabelInputField->input->SetTextWithoutNotify(label);
  // The field was filled without notifying, so its handler did not record the label. Recording it
  // here means that confirming an untouched panel saves the stored label again and not one left
  // from another person.
  recordedLabelForPerson = label;
}

void IconChoiceManager::IconWasSelected(IconChoiceElement* selectedElement,
                                        const PersonIconById& entry) {
  selectedPersonIconById = entry;
  // Elements are compared by identity, so the tapped one is marked and the rest are cleared in one
  // pass.
  for (auto& e : iconChoiceElements) e->SetUpSelected(e == selectedElement);
}

void IconChoiceManager::DeselectAll() {
  for (auto& e : iconChoiceElements) e->SetUpSelected(false);
}

void IconChoiceManager::SelectIconChoiceElementByChosen(const PersonIconById& chosen) {
  // Only the id is compared, and the first match wins. The element's own entry becomes the choice,
  // not the one passed in.
  for (auto& e : iconChoiceElements) {
    if (e->personIconById.id != chosen.id) continue;
    e->SetUpSelected(true);
    selectedPersonIconById = e->personIconById;
    return;
  }
}

void IconChoiceManager::InputField_HandlePersonLabel(const std::string& newLabel) {
  std::string label = newLabel;
  // The field is rewritten only when separators were removed, and without notifying, so the change
  // does not call this handler again.
  if (taskui::HasSeparators(label)) {
    label = taskui::WithoutSeparators(label);
    if (personNameLabelInputField && personNameLabelInputField->input)
      personNameLabelInputField->input->SetTextWithoutNotify(label);
  }
  recordedLabelForPerson = label;
}

void IconChoiceManager::OnClick_ConfirmSelectedElement() {
  if (!buttonsInteractable) return;
  buttonsInteractable = false;
  // A label of spaces only counts as none.
  recordedLabelForPerson = kinwell::engine::TrimSpaces(recordedLabelForPerson);
  // The label is saved for the person before a screen is looked up, so it is kept even when that
  // screen is not set. It may be empty after trimming.
  MM::SetHugPersonLastLabel(assignedHugPerson, recordedLabelForPerson);
  // Task types other than SimpleTask go to the sub-task editor.
  if (workingOnTaskType == TaskType::SimpleTask) {
    UI_CreateTask* screen = ui_CreateTask;
    if (screen) {
      // Nothing picked on the panel: the card keeps the avatar it shows.
      screen->IconSelected(selectedPersonIconById.value_or(screen->personIconById),
                           recordedLabelForPerson);
      screen->chosenHugPersonLabel = recordedLabelForPerson;
    }
  } else {
    UI_CTask_AddSubTask* editor = ui_CTask_AddSubTask;
    if (editor) {
      editor->IconSelected(selectedPersonIconById.value_or(editor->personIconById),
                           recordedLabelForPerson);
      editor->chosenHugPersonLabel = recordedLabelForPerson;
    }
  }
  Close();
}

// Leaves without saving: neither the edited label nor the picked avatar reaches the store or a
// screen.
void IconChoiceManager::OnClick_CloseSelectionPanel() {
  if (!buttonsInteractable) return;
  buttonsInteractable = false;
  Close();
}

void IconChoiceManager::Close() {
  taskui::Backwards(darkFadeIn);
  Animations::Restart("modelPerson_close", gameObject);
  // The panel stays shown while the closing animation starts and is hidden kHideDelay later.
  hide_.Schedule(
      *this, [this] { taskui::Show(iconChoicePanel, false); }, kHideDelay);
}

// ---- name panel ----

void UI_NameTask::OpenNameTaskPanel(TaskType taskType) {
  buttonsInteractable = true;
  hide_.Cancel(*this);
  // Remembered until the submit, which has no argument of its own to tell which screen gets the
  // name.
  lastChosenTaskType = taskType;
  // The field starts blank on each opening, so submitting without typing sends an empty name.
  if (taskNameInputField && taskNameInputField->input)
    taskNameInputField->input->SetTextWithoutNotify("");
  taskui::Show(nameTaskPanel, true);
  taskui::Restart(darkFadeIn);
  Animations::Restart("nameTask_open", gameObject);
}

void UI_NameTask::InputField_ManageInput(const std::string& text) {
  // The field holds the only copy of the name, and the submit reads it from there. The cleaned
  // text must therefore go back into the field, without notifying so that this handler is not
  // called again.
  if (taskNameInputField && taskNameInputField->input)
    taskNameInputField->input->SetTextWithoutNotify(taskui::WithoutSeparators(text));
}

void UI_NameTask::OnClick_SubmitSelectedName() {
  if (!buttonsInteractable) return;
  buttonsInteractable = false;
  // A missing field counts as an empty name, which is still passed on to the screen.
  const std::string name =
      taskNameInputField && taskNameInputField->input ? taskNameInputField->input->text : "";
  if (lastChosenTaskType == TaskType::SimpleTask) {
    if (createTask) createTask->InputField_HandleTaskName(name);
  } else if (createCTask) {
    createCTask->InputField_HandleTaskName(name);
  }
  Close();
}

// Closes without calling either screen, so the typed name goes no further.
void UI_NameTask::OnClick_Cancel() {
  if (!buttonsInteractable) return;
  buttonsInteractable = false;
  Close();
}

void UI_NameTask::Close() {
  taskui::Backwards(darkFadeIn);
  Animations::Restart("nameTask_close", gameObject);
  // Delayed as in the avatar panel, and cancelled by OpenNameTaskPanel if the panel is opened
  // again first.
  hide_.Schedule(
      *this, [this] { taskui::Show(nameTaskPanel, false); }, kHideDelay);
}

KINWELL_CLASS_TABLE(IconChoiceElement,
                    .Field("personIconById", &IconChoiceElement::personIconById)
                        .Field("imageSelected", &IconChoiceElement::imageSelected)
                        .Field("imageDeselected", &IconChoiceElement::imageDeselected)
                        .Field("selected", &IconChoiceElement::selected)
                        .Ref("chosenIcon", &IconChoiceElement::chosenIcon)
                        .Ref("selectionImage", &IconChoiceElement::selectionImage)
                        .Ref("checkMark", &IconChoiceElement::checkMark)
                        .Ref("elementButton", &IconChoiceElement::elementButton)
                        .Action("OnClick_SelectedIcon", &IconChoiceElement::OnClick_SelectedIcon))

KINWELL_CLASS_TABLE(
    IconChoiceManager,
    .Field("workingOnTaskType", &IconChoiceManager::workingOnTaskType)
        .Field("assignedHugPerson", &IconChoiceManager::assignedHugPerson)
        .Field("recordedLabelForPerson", &IconChoiceManager::recordedLabelForPerson)
        .Field("buttonsInteractable", &IconChoiceManager::buttonsInteractable)
        .Ref("ui_CreateTask", &IconChoiceManager::ui_CreateTask)
        .Ref("ui_CTask_AddSubTask", &IconChoiceManager::ui_CTask_AddSubTask)
        .Ref("templateHolder", &IconChoiceManager::templateHolder)
        .Ref("iconChoicePanel", &IconChoiceManager::iconChoicePanel)
        .Ref("itemsHolder", &IconChoiceManager::itemsHolder)
        .Ref("personNameLabelInputField", &IconChoiceManager::personNameLabelInputField)
        .Ref("HugPerson_NamePersonTxt", &IconChoiceManager::HugPerson_NamePersonTxt)
        .Ref("HugPerson_ChooseAvatarTxt", &IconChoiceManager::HugPerson_ChooseAvatarTxt)
        .Ref("darkFadeIn", &IconChoiceManager::darkFadeIn)
        .Action("InputField_HandlePersonLabel", &IconChoiceManager::InputField_HandlePersonLabel)
        .Action("OnClick_ConfirmSelectedElement",
                &IconChoiceManager::OnClick_ConfirmSelectedElement)
        .Action("OnClick_CloseSelectionPanel", &IconChoiceManager::OnClick_CloseSelectionPanel)
        .Action("DeselectAll", &IconChoiceManager::DeselectAll))

KINWELL_CLASS_TABLE(UI_NameTask,
                    .Field("lastChosenTaskType", &UI_NameTask::lastChosenTaskType)
                        .Ref("createTask", &UI_NameTask::createTask)
                        .Ref("createCTask", &UI_NameTask::createCTask)
                        .Field("buttonsInteractable", &UI_NameTask::buttonsInteractable)
                        .Ref("nameTaskPanel", &UI_NameTask::nameTaskPanel)
                        .Ref("taskNameInputField", &UI_NameTask::taskNameInputField)
                        .Ref("darkFadeIn", &UI_NameTask::darkFadeIn)
                        .Action("OpenNameTaskPanel", &UI_NameTask::OpenNameTaskPanel)
                        .Action("InputField_ManageInput", &UI_NameTask::InputField_ManageInput)
                        .Action("OnClick_SubmitSelectedName",
                                &UI_NameTask::OnClick_SubmitSelectedName)
                        .Action("OnClick_Cancel", &UI_NameTask::OnClick_Cancel))
