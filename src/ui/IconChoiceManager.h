#pragma once
// The avatar and label panel. Only the operation the person cards call is here until the
// panel itself lands.
#include "engine/object.h"
#include "model/Enums.h"
#include "ui/TemplateHolder.h"

class IconChoiceManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(IconChoiceManager)
 public:
  void OpenSelectionPanel(const PersonIconById& selectedElement, TaskType taskType,
                          HugPerson assignedHugPerson);
};
