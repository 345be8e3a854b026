#include "ui/IntroIconChoice.h"

#include "core/AppManager.h"
#include "engine/animation.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"
#include "ui/UI_ProfilePage.h"

namespace {
using kinwell::engine::Animations;
using kinwell::engine::GameObject;

void Show(GameObject* node, bool on) {
  if (node) node->SetActive(on);
}
UI_Manager* MainScreen() { return AppManager::instance ? AppManager::instance->UI : nullptr; }
void ShowSavedAvatar() {
  if (AppManager::instance && AppManager::instance->UI_ProfilePage)
    AppManager::instance->UI_ProfilePage->SetPersonIconPageIcon();
}
}  // namespace

void AvatarChoiceItem::InitElement(IntroIconChoice* chooser, const std::string& outlineSel,
                                   const std::string& outlineDesel,
                                   const std::string& assignedPersonSprite,
                                   int32_t assignedSpriteIndex) {
  introIconChoice = chooser;
  outlineSelectedSprite = outlineSel;
  outlineDeselectedSprite = outlineDesel;
  if (personIconImage && personIconImage->image) personIconImage->image->sprite = assignedPersonSprite;
  assignedPSpriteIndex = assignedSpriteIndex;
}

void AvatarChoiceItem::SetSelected(bool state) {
  if (outlineImage && outlineImage->image)
    outlineImage->image->sprite = state ? outlineSelectedSprite : outlineDeselectedSprite;
  Show(selectionCheckMark, state);
  if (state && introIconChoice) introIconChoice->SetSelectedSpriteId(assignedPSpriteIndex);
}

void AvatarChoiceItem::OnClick_Selected() {
  if (AppManager::instance) AppManager::instance->MakeButtonClickSound();
  if (introIconChoice) introIconChoice->DeselectAllExceptThisItem(this);
  SetSelected(true);
}

void IntroIconChoice::Start() { BuildList(); }

void IntroIconChoice::BuildList() {
  if (scrollViewHolder)
    for (auto& child : scrollViewHolder->children)
      kinwell::engine::ActiveScene()->Destroy(child.get());
  avatarChoiceItems.clear();
  auto* holder = AppManager::instance ? AppManager::instance->templateHolder : nullptr;
  if (!holder || !scrollViewHolder) return;
  for (const auto& icon : holder->personIcons) {
    GameObject* node = holder->Create(holder->IconChoiceIntro, scrollViewHolder);
    auto* item = node ? node->GetComponentInChildren<AvatarChoiceItem>() : nullptr;
    if (!item) continue;
    node->scale = {1, 1};
    avatarChoiceItems.push_back(item);
    item->InitElement(this, outlineSelected, outlineDeselected, icon.sprite, icon.id);
  }
  DeselectAll();
}

void IntroIconChoice::OpenIconChoicePanel(bool intro) {
  Show(introIconChoicePanel, true);
  Show(introIconChoice_holder, intro);
  Show(profilePageIconChoice_holder, !intro);
  if (intro) return;
  DeselectAll();
  selectedSpriteId = MemoryManager_Core::GetSavedPersonIconId();
  for (auto* item : avatarChoiceItems)
    if (item->assignedPSpriteIndex == selectedSpriteId) item->SetSelected(true);
  if (auto* ui = MainScreen()) ui->WaitForAWhile(0.2f);
  Animations::Restart("chooseAvatar_open");
  if (auto* ui = MainScreen()) ui->MainButton_MoveOut();
}

void IntroIconChoice::OnClick_ConfirmSelectedSprite() {
  if (selectedSpriteId == -1) return;
  MemoryManager_Core::SetSavedPersonIconId(selectedSpriteId);
  ShowSavedAvatar();
  if (auto* ui = MainScreen()) ui->GoToIntro_4();
}

void IntroIconChoice::OnClick_ChooseLater() {
  if (auto* ui = MainScreen()) ui->GoToIntro_4();
}

void IntroIconChoice::OnClick_ChooseIcon() {
  if (selectedSpriteId == -1) return;
  MemoryManager_Core::SetSavedPersonIconId(selectedSpriteId);
  ShowSavedAvatar();
  CloseProfileForm();
}

void IntroIconChoice::OnClick_Cancel() { CloseProfileForm(); }

void IntroIconChoice::CloseProfileForm() {
  if (auto* ui = MainScreen()) ui->WaitForAWhile(0.2f);
  Animations::Restart("chooseAvatar_close");
  if (auto* ui = MainScreen()) ui->MainButton_MoveIn();
}

void IntroIconChoice::SetSelectedSpriteId(int32_t id) {
  selectedSpriteId = id;
  Show(confirmButtonBlock, false);
}

void IntroIconChoice::DeselectAll() {
  for (auto* item : avatarChoiceItems) item->SetSelected(false);
}

void IntroIconChoice::DeselectAllExceptThisItem(AvatarChoiceItem* chosenItem) {
  for (auto* item : avatarChoiceItems)
    if (item != chosenItem) item->SetSelected(false);
}

KINWELL_REGISTER_CLASS(AvatarChoiceItem,
    .Field("assignedPSpriteIndex", &AvatarChoiceItem::assignedPSpriteIndex)
    .Ref("outlineImage", &AvatarChoiceItem::outlineImage)
    .Ref("personIconImage", &AvatarChoiceItem::personIconImage)
    .Ref("selectionCheckMark", &AvatarChoiceItem::selectionCheckMark)
    .Action("OnClick_Selected", &AvatarChoiceItem::OnClick_Selected))

KINWELL_REGISTER_CLASS(IntroIconChoice,
    .Field("selectedSpriteId", &IntroIconChoice::selectedSpriteId)
    .Field("outlineSelected", &IntroIconChoice::outlineSelected)
    .Field("outlineDeselected", &IntroIconChoice::outlineDeselected)
    .Ref("confirmButtonBlock", &IntroIconChoice::confirmButtonBlock)
    .Ref("scrollViewHolder", &IntroIconChoice::scrollViewHolder)
    .Ref("introIconChoicePanel", &IntroIconChoice::introIconChoicePanel)
    .Ref("introIconChoice_holder", &IntroIconChoice::introIconChoice_holder)
    .Ref("profilePageIconChoice_holder", &IntroIconChoice::profilePageIconChoice_holder)
    .Action("OpenIconChoicePanel", &IntroIconChoice::OpenIconChoicePanel)
    .Action("OnClick_ConfirmSelectedSprite", &IntroIconChoice::OnClick_ConfirmSelectedSprite)
    .Action("OnClick_ChooseLater", &IntroIconChoice::OnClick_ChooseLater)
    .Action("OnClick_ChooseIcon", &IntroIconChoice::OnClick_ChooseIcon)
    .Action("OnClick_Cancel", &IntroIconChoice::OnClick_Cancel)
    .Action("SetSelectedSpriteId", &IntroIconChoice::SetSelectedSpriteId)
    .Action("DeselectAll", &IntroIconChoice::DeselectAll))
