#pragma once
#include "engine/object.h"

// The endorphins bar.
class UI_Endorphins : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Endorphins)
 public:
  void ManageEndorphinsBar(bool animated);
  void Callable_ManageEndorphinsBar();
};
