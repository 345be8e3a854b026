/*
 * Records the tapped gender and lights one of two outlines to match.
 */
#include "ui/GenderChoice.h"

void GenderChoice::OnClick_ClickedGender(int chosenGender) {
  selectedGender = chosenGender;
  // Only 1 counts as male; another number, even 0, lights the female outline, while selectedGender
  // keeps the raw value.
  const bool male = chosenGender == static_cast<int>(Gender::Male);
  if (outline_male) outline_male->SetActive(male);
  if (outline_female) outline_female->SetActive(!male);
}

KINWELL_CLASS_TABLE(GenderChoice,
                    .Field("selectedGender", &GenderChoice::selectedGender)
                        .Ref("outline_male", &GenderChoice::outline_male)
                        .Ref("outline_female", &GenderChoice::outline_female)
                        .Action("OnClick_ClickedGender", &GenderChoice::OnClick_ClickedGender))
