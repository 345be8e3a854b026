#include "progression/ProgressionClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_PROGRESSION_CLASSES(X) X(LevelProgress)

KINWELL_PROGRESSION_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterProgressionClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_PROGRESSION_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
