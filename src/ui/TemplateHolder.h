#pragma once
#include <cstdint>
#include <vector>

#include "engine/object.h"

// Card and popup templates and the person icon table.
class TemplateHolder : public kinwell::engine::Component {
  KINWELL_COMPONENT(TemplateHolder)
 public:
  // The experience popup of a completed task.
  void CreateTaskCompletedPanel(int32_t toWeek, int32_t toLevel, int32_t weekNumber,
                                int32_t currentWeekStars, int32_t weekGoal,
                                const std::vector<int32_t>& levelsExperience, int32_t currentLevel,
                                int32_t currentGlobalExperience, float startDelay);
};
