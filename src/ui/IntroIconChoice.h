/*
 * Declares one component that serves both forms, so the pick, the item list and the answered flag
 * are shared between them. Each opening has to go through OpenIconChoicePanel, which clears that
 * flag.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"

class AvatarChoiceItem;
class TemplateHolder;
class UI_Manager;
class UI_ProfilePage;

// The avatar chooser, in its intro form and its profile form.
class IntroIconChoice : public kinwell::engine::Component {
  KINWELL_COMPONENT(IntroIconChoice)
 public:
  int selectedSpriteId = -1;  // -1: nothing picked
  // Covers the confirm button until SetSelectedSpriteId hides it on the first pick.
  kinwell::engine::Ref<kinwell::engine::GameObject> confirmButtonBlock;
  // Rebuilt by Awake, in the order of the template holder's personIcons.
  std::vector<kinwell::engine::Ref<AvatarChoiceItem>> avatarChoiceItems;
  std::string outlineSelected, outlineDeselected;
  kinwell::engine::Ref<kinwell::engine::GameObject> scrollViewHolder;
  kinwell::engine::Ref<kinwell::engine::GameObject> introIconChoicePanel;
  kinwell::engine::Ref<kinwell::engine::GameObject> introIconChoice_holder;
  kinwell::engine::Ref<kinwell::engine::GameObject> profilePageIconChoice_holder;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<UI_ProfilePage> profilePage;

  // Builds the list of avatars.
  void Awake() override;

  // True shows the intro holder, false the profile page's; the other one is hidden.
  void OpenIconChoicePanel(bool intro);
  void OnClick_ConfirmSelectedSprite();
  void OnClick_ChooseLater();
  void OnClick_ChooseIcon();
  void OnClick_Cancel();
  void SetSelectedSpriteId(int id);
  void DeselectAll();
  void DeselectAllExceptThisItem(AvatarChoiceItem* chosenItem);

 private:
  bool Answer();
  bool answered_ = false;  // confirmed, put off or cancelled since the chooser opened
  void StoreAndShowSelected();
  void CloseProfileForm();
};
