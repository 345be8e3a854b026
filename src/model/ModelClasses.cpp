#include "model/ModelClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_MODEL_CLASSES(X) X(TasksManager)

KINWELL_MODEL_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterModelClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_MODEL_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
