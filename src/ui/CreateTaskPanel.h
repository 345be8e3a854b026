#pragma once
#include "engine/animation.h"
#include "engine/object.h"

class UI_Manager;

// The card the main list shows while no task exists.
class CreateTaskPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(CreateTaskPanel)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> actualPanelHolder;
  kinwell::engine::Ref<kinwell::engine::Animation> slideInAnimation;
  kinwell::engine::Ref<UI_Manager> mainScreen;

  void OnClick_CreateNewTask();
  void SetPanelHolderZeroPosition();
  void InitSpawnAnimation();
};
