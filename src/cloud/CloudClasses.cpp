#include "cloud/CloudClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_CLOUD_CLASSES(X) X(CloudSaveManager)

KINWELL_CLOUD_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterCloudClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_CLOUD_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
