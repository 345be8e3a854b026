#pragma once
#include <string>

#include "engine/object.h"

class IntroIconChoice;

// One avatar of the avatar chooser.
class AvatarChoiceItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(AvatarChoiceItem)
 public:
  kinwell::engine::GameObject* outlineImage = nullptr;
  kinwell::engine::GameObject* personIconImage = nullptr;
  kinwell::engine::GameObject* selectionCheckMark = nullptr;
  std::string outlineSelectedSprite, outlineDeselectedSprite;
  IntroIconChoice* introIconChoice = nullptr;
  int assignedPSpriteIndex = 0;

  void InitElement(IntroIconChoice* chooser, const std::string& outlineSelected,
                   const std::string& outlineDeselected, const std::string& assignedPersonSprite,
                   int assignedSpriteIndex);
  void SetSelected(bool state);
  void OnClick_Selected();
};
