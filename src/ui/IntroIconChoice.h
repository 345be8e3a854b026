#pragma once
// The avatar chooser, in its onboarding form and its profile form, and its list items.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"

class IntroIconChoice;

class AvatarChoiceItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(AvatarChoiceItem)
 public:
  kinwell::engine::GameObject* outlineImage = nullptr;
  kinwell::engine::GameObject* personIconImage = nullptr;
  kinwell::engine::GameObject* selectionCheckMark = nullptr;
  std::string outlineSelectedSprite, outlineDeselectedSprite;
  IntroIconChoice* introIconChoice = nullptr;
  int32_t assignedPSpriteIndex = 0;

  void InitElement(IntroIconChoice* chooser, const std::string& outlineSelected,
                   const std::string& outlineDeselected, const std::string& assignedPersonSprite,
                   int32_t assignedSpriteIndex);
  void SetSelected(bool state);
  void OnClick_Selected();
};

class IntroIconChoice : public kinwell::engine::Component {
  KINWELL_COMPONENT(IntroIconChoice)
 public:
  int32_t selectedSpriteId = -1;
  kinwell::engine::GameObject* confirmButtonBlock = nullptr;
  std::vector<AvatarChoiceItem*> avatarChoiceItems;
  std::string outlineSelected = "avatar_outline_selected";
  std::string outlineDeselected = "avatar_outline";
  kinwell::engine::GameObject* scrollViewHolder = nullptr;
  kinwell::engine::GameObject* introIconChoicePanel = nullptr;
  kinwell::engine::GameObject* introIconChoice_holder = nullptr;
  kinwell::engine::GameObject* profilePageIconChoice_holder = nullptr;

  void Start() override;  // builds the list
  void BuildList();
  void OpenIconChoicePanel(bool intro);
  void OnClick_ConfirmSelectedSprite();
  void OnClick_ChooseLater();
  void OnClick_ChooseIcon();
  void OnClick_Cancel();
  void SetSelectedSpriteId(int32_t id);
  void DeselectAll();
  void DeselectAllExceptThisItem(AvatarChoiceItem* chosenItem);

 private:
  void CloseProfileForm();
};
