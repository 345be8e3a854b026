/*
 * Fills a scrollable list with one avatar item per person icon, then lets the user pick one in
 * either of two forms that share the list, selectedSpriteId and answered_. Awake must have built
 * the items before the profile form can mark the saved one. OpenIconChoicePanel starts a round by
 * clearing answered_; the confirming, postponing and cancelling handlers end it through Answer.
 * The intro form leaves by GoToIntro_4, while the profile form leaves by CloseProfileForm, and
 * both save through StoreAndShowSelected.
 */
#include "ui/IntroIconChoice.h"

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/AvatarChoiceItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"
#include "ui/UI_ProfilePage.h"

using kinwell::engine::Log;

void IntroIconChoice::Awake() {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !scrollViewHolder) return;
  for (auto& child : scrollViewHolder->children) scene->Destroy(child.get());
  // The old entries refer to the nodes just handed to Destroy, so the list is emptied before new
  // items are added and before DeselectAll walks it.
  avatarChoiceItems.clear();
  TemplateHolder* holder = templates;
  if (!holder || !holder->IconChoiceIntro) {
    Log().Error("IntroIconChoice: no avatar item template");
    return;
  }
  for (const auto& icon : holder->personIcons) {
    auto* obj = scene->Instantiate(holder->IconChoiceIntro, scrollViewHolder);
    auto* item = obj ? obj->GetComponentInChildren<AvatarChoiceItem>() : nullptr;
    if (!item) continue;
    obj->scale = {1, 1};
    // An icon without a looks text keeps the label its template came with.
    if (!icon.looks.empty()) obj->label = icon.looks;
    avatarChoiceItems.push_back(item);
    item->InitElement(this, outlineSelected, outlineDeselected, icon.sprite, icon.id);
  }
  DeselectAll();
}

// Reopens the chooser for a new answer. The intro form stops early and keeps selectedSpriteId as
// it is, -1 if nothing was ever picked. The profile form replaces any abandoned pick with the
// stored id: if 4 is stored, the item whose assignedPSpriteIndex is 4 is highlighted, and
// confirming at once stores 4 again.
void IntroIconChoice::OpenIconChoicePanel(bool intro) {
  answered_ = false;
  if (introIconChoicePanel) introIconChoicePanel->SetActive(true);
  if (introIconChoice_holder) introIconChoice_holder->SetActive(intro);
  if (profilePageIconChoice_holder) profilePageIconChoice_holder->SetActive(!intro);
  if (intro) return;
  DeselectAll();
  selectedSpriteId = MemoryManager_Core::GetSavedPersonIconId();
  for (auto& item : avatarChoiceItems)
    if (item->assignedPSpriteIndex == selectedSpriteId) item->SetSelected(true);
  if (UI_Manager* ui = mainScreen) {
    BlockInput(ui);
    if (ui->chooseAvatar_open) ui->chooseAvatar_open->Restart();
    ui->MainButton_MoveOut();
  }
}

// Saves before refreshing the page, because the page is told only to refresh and is not given the
// new id.
void IntroIconChoice::StoreAndShowSelected() {
  MemoryManager_Core::SetSavedPersonIconId(selectedSpriteId);
  if (UI_ProfilePage* page = profilePage) page->SetPersonIconPageIcon();
}

// Each form answers once per opening: a second tap while the page leaves does nothing.
bool IntroIconChoice::Answer() {
  if (answered_) return false;
  answered_ = true;
  return true;
}

void IntroIconChoice::OnClick_ConfirmSelectedSprite() {
  // The pick is tested before Answer: a tap with nothing picked must not use up the one answer of
  // this opening.
  if (selectedSpriteId == -1 || !Answer()) return;
  StoreAndShowSelected();
  if (UI_Manager* ui = mainScreen) ui->GoToIntro_4();
}

// Leaves the stored icon alone, even if an avatar was tapped before.
void IntroIconChoice::OnClick_ChooseLater() {
  if (!Answer()) return;
  if (UI_Manager* ui = mainScreen) ui->GoToIntro_4();
}

void IntroIconChoice::CloseProfileForm() {
  if (UI_Manager* ui = mainScreen) {
    BlockInput(ui);
    if (ui->chooseAvatar_close) ui->chooseAvatar_close->Restart();
    ui->MainButton_MoveIn();
  }
}

void IntroIconChoice::OnClick_ChooseIcon() {
  if (selectedSpriteId == -1 || !Answer()) return;
  StoreAndShowSelected();
  CloseProfileForm();
}

void IntroIconChoice::OnClick_Cancel() {
  if (Answer()) CloseProfileForm();
}

// Only records the id and uncovers the confirm button; highlighting is done separately on the
// items. Nothing in this class puts the block back.
void IntroIconChoice::SetSelectedSpriteId(int id) {
  selectedSpriteId = id;
  if (confirmButtonBlock) confirmButtonBlock->SetActive(false);
}

void IntroIconChoice::DeselectAll() {
  for (auto& item : avatarChoiceItems) item->SetSelected(false);
}

// Compares by identity, so a null chosenItem clears every highlight. selectedSpriteId is not
// changed.
void IntroIconChoice::DeselectAllExceptThisItem(AvatarChoiceItem* chosenItem) {
  for (auto& item : avatarChoiceItems)
    if (item != chosenItem) item->SetSelected(false);
}

KINWELL_CLASS_TABLE(IntroIconChoice,
                    .Field("selectedSpriteId", &IntroIconChoice::selectedSpriteId)
                        .Ref("templates", &IntroIconChoice::templates)
                        .Ref("mainScreen", &IntroIconChoice::mainScreen)
                        .Ref("profilePage", &IntroIconChoice::profilePage)
                        .Field("outlineSelected", &IntroIconChoice::outlineSelected)
                        .Field("outlineDeselected", &IntroIconChoice::outlineDeselected)
                        .Ref("confirmButtonBlock", &IntroIconChoice::confirmButtonBlock)
                        .Ref("scrollViewHolder", &IntroIconChoice::scrollViewHolder)
                        .Ref("introIconChoicePanel", &IntroIconChoice::introIconChoicePanel)
                        .Ref("introIconChoice_holder", &IntroIconChoice::introIconChoice_holder)
                        .Ref("profilePageIconChoice_holder",
                             &IntroIconChoice::profilePageIconChoice_holder)
                        .Action("OpenIconChoicePanel", &IntroIconChoice::OpenIconChoicePanel)
                        .Action("OnClick_ConfirmSelectedSprite",
                                &IntroIconChoice::OnClick_ConfirmSelectedSprite)
                        .Action("OnClick_ChooseLater", &IntroIconChoice::OnClick_ChooseLater)
                        .Action("OnClick_ChooseIcon", &IntroIconChoice::OnClick_ChooseIcon)
                        .Action("OnClick_Cancel", &IntroIconChoice::OnClick_Cancel)
                        .Action("SetSelectedSpriteId", &IntroIconChoice::SetSelectedSpriteId)
                        .Action("DeselectAll", &IntroIconChoice::DeselectAll))
