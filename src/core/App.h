#pragma once
#include "engine/object.h"

// The bootstrap object: brings up the outside services and runs a completion hook.
class App : public kinwell::engine::Component {
  KINWELL_COMPONENT(App)
 public:
  void Awake() override;
};
