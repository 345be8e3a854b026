#pragma once
#include "engine/object.h"

// Stand-in for the statistics row until the profile page lands: completed tasks and weeks.
class DataBoxes : public kinwell::engine::Component {
  KINWELL_COMPONENT(DataBoxes)
 public:
  kinwell::engine::GameObject* tasksCompletedVariable = nullptr;
  kinwell::engine::GameObject* weeksCompletedVariable = nullptr;

  void Awake() override { Show(); }
  void Show();
};
