#include "engine/classes.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_ENGINE_CLASSES(X) \
  X(Animation)                    \
  X(CanvasScaler)

KINWELL_ENGINE_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

namespace kinwell::engine {

void RegisterEngineClasses(ClassRegistry& registry) {
  KINWELL_ENGINE_CLASSES(KINWELL_ADD_CLASS_TABLE)
}

}  // namespace kinwell::engine
