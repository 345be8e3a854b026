#pragma once
#include "engine/object.h"

// The gender selector of the intro's second page.
class GenderChoice : public kinwell::engine::Component {
  KINWELL_COMPONENT(GenderChoice)
 public:
  enum class Gender : int { Male = 1, Female = 2 };

  int selectedGender = 1;
  kinwell::engine::GameObject* outline_male = nullptr;
  kinwell::engine::GameObject* outline_female = nullptr;

  void OnClick_ClickedGender(int chosenGender);
};
