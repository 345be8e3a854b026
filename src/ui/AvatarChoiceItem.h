/*
 * Declares the avatar tile, which holds references to its outline, portrait and check mark nodes
 * and a link back to the chooser that is told of a selection.
 */
#pragma once
#include <string>

#include "engine/object.h"

class IntroIconChoice;

// One avatar of the avatar chooser.
class AvatarChoiceItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(AvatarChoiceItem)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> outlineImage;
  kinwell::engine::Ref<kinwell::engine::GameObject> personIconImage;
  kinwell::engine::Ref<kinwell::engine::GameObject> selectionCheckMark;
  std::string outlineSelectedSprite, outlineDeselectedSprite;
  // Set by InitElement and, unlike the node references, not listed in the class table. While it is
  // null, selecting changes only the tile's look.
  kinwell::engine::Ref<IntroIconChoice> introIconChoice;
  int assignedPSpriteIndex = 0;

  void InitElement(IntroIconChoice* chooser, const std::string& outlineSelected,
                   const std::string& outlineDeselected, const std::string& assignedPersonSprite,
                   int assignedSpriteIndex);
  void SetSelected(bool state);
  void OnClick_Selected();
};
