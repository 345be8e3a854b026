#pragma once
#include "engine/object.h"

// Stand-in until the creation screen lands.
class UI_CreateTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CreateTask)
 public:
  void SetDefaultData() {}
};
