#pragma once
#include "engine/animation.h"
#include "engine/object.h"

// Stand-in for the create-task card until its screen lands: its inner panel rests in place
// or slides in.
class CreateTaskPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(CreateTaskPanel)
 public:
  kinwell::engine::GameObject* panelHolder = nullptr;
  kinwell::engine::Animation* spawnAnimation = nullptr;

  void SetPanelHolderZeroPosition();
  void InitSpawnAnimation();
};
