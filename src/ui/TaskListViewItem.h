#pragma once
#include <memory>

#include "engine/object.h"

class TaskToDo;

// Stand-in for the simple task card until its screen lands: shows the task's name and count.
class TaskListViewItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(TaskListViewItem)
 public:
  kinwell::engine::GameObject* taskNameTxt = nullptr;
  kinwell::engine::GameObject* progressTxt = nullptr;
  std::shared_ptr<TaskToDo> task;

  void UpdateTaskUI(std::shared_ptr<TaskToDo> task);
};
