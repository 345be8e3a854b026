/*
 * Declares a two-way selector that keeps its choice as a plain int.
 */
#pragma once
#include "engine/object.h"

// The gender selector of the intro's second page.
class GenderChoice : public kinwell::engine::Component {
  KINWELL_COMPONENT(GenderChoice)
 public:
  enum class Gender : int { Male = 1, Female = 2 };

  // Starts as Male; the outlines are not touched until the first click.
  int selectedGender = 1;
  kinwell::engine::Ref<kinwell::engine::GameObject> outline_male;
  kinwell::engine::Ref<kinwell::engine::GameObject> outline_female;

  void OnClick_ClickedGender(int chosenGender);
};
