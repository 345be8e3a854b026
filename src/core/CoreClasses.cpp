#include "core/CoreClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_CORE_CLASSES(X) \
  X(App)                        \
  X(AppManager)

KINWELL_CORE_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterCoreClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_CORE_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
