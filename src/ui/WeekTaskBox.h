#pragma once
#include "engine/object.h"

// Stand-in for the week card until its screen lands: shows the week's stars and goal.
class WeekTaskBox : public kinwell::engine::Component {
  KINWELL_COMPONENT(WeekTaskBox)
 public:
  kinwell::engine::GameObject* weekTxt = nullptr;
  kinwell::engine::GameObject* progressBar = nullptr;
  int updates = 0;  // how often the card was refreshed

  void Awake() override { UpdateData(); }
  void UpdateData();
};
