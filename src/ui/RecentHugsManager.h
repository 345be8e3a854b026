#pragma once
#include <cstdint>
#include <string>

#include "engine/object.h"
#include "model/Enums.h"

// The recent-hugs panel of the creation screen.
class RecentHugsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(RecentHugsManager)
 public:
  void OnTaskCompleted(HugPerson hugPerson, const std::string& personLabel, int32_t hugsCompleted);
  void OnCreateTaskPanelClosed();
};
