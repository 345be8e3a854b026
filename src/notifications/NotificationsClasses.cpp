#include "notifications/NotificationsClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_NOTIFICATIONS_CLASSES(X) X(NotificationsManager)

KINWELL_NOTIFICATIONS_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterNotificationsClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_NOTIFICATIONS_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
