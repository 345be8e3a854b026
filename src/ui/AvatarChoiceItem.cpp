/*
 * One avatar cell of a picker: it shows a person sprite, swaps its outline and check mark with the
 * selection, and reports its sprite index to the chooser. InitElement supplies the chooser, the
 * outline names and the index that the later calls read. A tap has the chooser clear the other
 * items and then selects this one.
 */
#include "ui/AvatarChoiceItem.h"

#include "ui/Cues.h"
#include "ui/IntroIconChoice.h"

void AvatarChoiceItem::InitElement(IntroIconChoice* chooser, const std::string& outlineSelected,
                                   const std::string& outlineDeselected,
                                   const std::string& assignedPersonSprite,
                                   int assignedSpriteIndex) {
  introIconChoice = chooser;
  outlineSelectedSprite = outlineSelected;
  outlineDeselectedSprite = outlineDeselected;
  if (personIconImage && personIconImage->image)
    personIconImage->image->sprite = assignedPersonSprite;
  assignedPSpriteIndex = assignedSpriteIndex;
}

void AvatarChoiceItem::SetSelected(bool state) {
  if (outlineImage && outlineImage->image)
    outlineImage->image->sprite = state ? outlineSelectedSprite : outlineDeselectedSprite;
  if (selectionCheckMark) selectionCheckMark->SetActive(state);
  // Only selecting reports an index. Deselecting leaves the chooser's stored id alone, so clearing
  // the other items cannot overwrite it.
  if (state && introIconChoice) introIconChoice->SetSelectedSpriteId(assignedPSpriteIndex);
}

void AvatarChoiceItem::OnClick_Selected() {
  Cues::ButtonClick();
  // The others are cleared before this item is marked, so its own report to the chooser comes
  // last.
  if (introIconChoice) introIconChoice->DeselectAllExceptThisItem(this);
  SetSelected(true);
}

KINWELL_CLASS_TABLE(AvatarChoiceItem,
                    .Field("assignedPSpriteIndex", &AvatarChoiceItem::assignedPSpriteIndex)
                        .Field("outlineSelectedSprite", &AvatarChoiceItem::outlineSelectedSprite)
                        .Field("outlineDeselectedSprite",
                               &AvatarChoiceItem::outlineDeselectedSprite)
                        .Ref("outlineImage", &AvatarChoiceItem::outlineImage)
                        .Ref("personIconImage", &AvatarChoiceItem::personIconImage)
                        .Ref("selectionCheckMark", &AvatarChoiceItem::selectionCheckMark)
                        .Action("SetSelected", &AvatarChoiceItem::SetSelected)
                        .Action("OnClick_Selected", &AvatarChoiceItem::OnClick_Selected))
