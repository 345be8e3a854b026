#pragma once
#include <memory>

#include "engine/object.h"

class ComplexTask;

// Stand-in for the complex task card until its screen lands: shows the task's name.
class C_TaskItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(C_TaskItem)
 public:
  kinwell::engine::GameObject* taskNameTxt = nullptr;
  kinwell::engine::GameObject* progressTxt = nullptr;
  std::shared_ptr<ComplexTask> task;

  void UpdateTaskUI(std::shared_ptr<ComplexTask> task);
};
