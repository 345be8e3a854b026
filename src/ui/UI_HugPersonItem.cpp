/*
 * Fills and drives one selectable person card in the sub-task editor. InitCard must come first: it
 * stores the owner and the person, and the icon lookup and the reports to the owner depend on
 * both. A tap or an initial selection hands the person, the icon and the card itself to the owner,
 * while SetItemSelected only switches the card's look.
 */
#include "ui/UI_HugPersonItem.h"

#include <fmt/format.h>

#include "core/AppManager.h"
#include "engine/runtime.h"
#include "ui/CTaskWidgets.h"
#include "ui/IconChoiceManager.h"
#include "ui/UI_CTask_AddSubTask.h"

void UI_HugPersonItem::InitCard(UI_CTask_AddSubTask* owner, int i_HugPerson, const std::string& name) {
  ui_CTask_AddSubTask = owner;
  // The index counts from 0 and the enum value is one higher, so index 0 gives the person with
  // value 1. This must be set before AssignProperIcon, which looks the icon up by person.
  assignedHugPerson = static_cast<HugPerson>(i_HugPerson + 1);
  ctask_ui::SetText(HugPersonText, ToString(assignedHugPerson));
  ChangeSelectedName(name);
  AssignProperIcon();
}

void UI_HugPersonItem::AssignProperIcon() {
  auto* app = AppManager::instance;
  std::optional<PersonIconById> icon;
  if (app && app->templateHolder) icon = app->templateHolder->GetDefaultSpriteForHugType(assignedHugPerson);
  // With no icon found, the card keeps the icon it already had and only a log line is written.
  if (!icon) {
    kinwell::engine::Log().Info(fmt::format("Couldn't get proper person icon by HugPerson [{0}]",
                                            ToString(assignedHugPerson)));
    return;
  }
  ChangePersonIconSelected(*icon);
}

// Picks the icon by its id instead of by person. An id without an icon leaves the card as it is,
// with no log line.
void UI_HugPersonItem::Recorded_AssignProperIcon(int id) {
  auto* app = AppManager::instance;
  if (!app || !app->templateHolder) return;
  if (auto icon = app->templateHolder->GetProperPersonSpriteById(id)) ChangePersonIconSelected(*icon);
}

void UI_HugPersonItem::OnClick_HugItemClicked() {
  if (AppManager::instance) AppManager::instance->MakeButtonClickSound();
  if (ui_CTask_AddSubTask) {
    // The owner deals with the other cards first, then gets this choice; the card marks itself
    // last, so it ends up selected whatever the owner did to it before.
    ui_CTask_AddSubTask->DeselectAllExceptGivenItem(this);
    ui_CTask_AddSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
  }
  SetItemSelected(true);
}

void UI_HugPersonItem::SetItemSelected(bool state) {
  ctask_ui::Show(imageSelected, state);
  ctask_ui::Show(ChooseAvatarButton, state);
  ctask_ui::Show(greenSelection, state);
  ctask_ui::Show(greenSelectionCheckMark, state);
  ctask_ui::Show(imageDeselected, !state);
}

// Selects the card without a tap: no click sound, and the owner is not asked to deselect the other
// cards.
void UI_HugPersonItem::InitialSelection() {
  SetItemSelected(true);
  if (ui_CTask_AddSubTask)
    ui_CTask_AddSubTask->OnSelected_HandleHugPerson(assignedHugPerson, personIconById, this);
}

void UI_HugPersonItem::OnClick_ChooseAvatar() {
  auto* app = AppManager::instance;
  if (!app) return;
  app->MakeButtonClickSound();
  app->MakeShowModalSound();
  if (app->iconChoiceManager)
    app->iconChoiceManager->OpenSelectionPanel(personIconById, appliedTaskType, assignedHugPerson);
}

// Keeps the whole entry and not just the sprite, because later reports to the owner and the avatar
// panel pass personIconById on.
void UI_HugPersonItem::ChangePersonIconSelected(const PersonIconById& entry) {
  personIconById = entry;
  ctask_ui::SetSprite(personIconImage, entry.sprite);
}

// An empty name hides the label and leaves its old text in place; a later non-empty name shows it
// again with the new text.
void UI_HugPersonItem::ChangeSelectedName(const std::string& newName) {
  assignedPersonName = newName;
  ctask_ui::Show(NameText, !newName.empty());
  if (!newName.empty()) ctask_ui::SetText(NameText, newName);
}

KINWELL_REGISTER_CLASS(UI_HugPersonItem,
    .Field("assignedHugPerson", &UI_HugPersonItem::assignedHugPerson)
    .Field("appliedTaskType", &UI_HugPersonItem::appliedTaskType)
    .Field("assignedPersonName", &UI_HugPersonItem::assignedPersonName)
    .Ref("HugPersonText", &UI_HugPersonItem::HugPersonText)
    .Ref("NameText", &UI_HugPersonItem::NameText)
    .Ref("personIconImage", &UI_HugPersonItem::personIconImage)
    .Ref("imageSelected", &UI_HugPersonItem::imageSelected)
    .Ref("imageDeselected", &UI_HugPersonItem::imageDeselected)
    .Ref("greenSelection", &UI_HugPersonItem::greenSelection)
    .Ref("greenSelectionCheckMark", &UI_HugPersonItem::greenSelectionCheckMark)
    .Ref("ChooseAvatarButton", &UI_HugPersonItem::ChooseAvatarButton)
    .Action("AssignProperIcon", &UI_HugPersonItem::AssignProperIcon)
    .Action("Recorded_AssignProperIcon", &UI_HugPersonItem::Recorded_AssignProperIcon)
    .Action("OnClick_HugItemClicked", &UI_HugPersonItem::OnClick_HugItemClicked)
    .Action("SetItemSelected", &UI_HugPersonItem::SetItemSelected)
    .Action("InitialSelection", &UI_HugPersonItem::InitialSelection)
    .Action("OnClick_ChooseAvatar", &UI_HugPersonItem::OnClick_ChooseAvatar)
    .Action("ChangeSelectedName", &UI_HugPersonItem::ChangeSelectedName))
