#pragma once
#include "engine/object.h"

// Stand-in until the creation screen lands.
class UI_CreateCTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CreateCTask)
 public:
  void SetDefaultData() {}
};
