#pragma once
#include "engine/animation.h"
#include "engine/object.h"

// The card the main list shows while no task exists.
class CreateTaskPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(CreateTaskPanel)
 public:
  kinwell::engine::GameObject* actualPanelHolder = nullptr;
  kinwell::engine::Animation* slideInAnimation = nullptr;

  void OnClick_CreateNewTask();
  void SetPanelHolderZeroPosition();
  void InitSpawnAnimation();
};
