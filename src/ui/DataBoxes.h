#pragma once
#include "engine/object.h"

// The small statistics boxes of the main list: completed tasks and passed weeks.
class DataBoxes : public kinwell::engine::Component {
  KINWELL_COMPONENT(DataBoxes)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> tasksCompletedVariable;
  kinwell::engine::Ref<kinwell::engine::GameObject> weeksCompletedVariable;

  void Awake() override { Show(); }
  // The level progress's figures (the stored ones while it is not built yet).
  void Show();
  void Show(int tasksCompleted, int weeksCompleted);
};
