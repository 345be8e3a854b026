#include "analytics/AnalyticsClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_ANALYTICS_CLASSES(X) \
  X(FirebaseNotificationController)  \
  X(KinwellAnalyticsMediator)

KINWELL_ANALYTICS_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterAnalyticsClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_ANALYTICS_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
