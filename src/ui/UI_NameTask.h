#pragma once
// The task name panel. Only the operation the creation screens call is here until the
// panel itself lands.
#include "engine/object.h"
#include "model/Enums.h"

class UI_NameTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_NameTask)
 public:
  void OpenNameTaskPanel(TaskType taskType);
};
