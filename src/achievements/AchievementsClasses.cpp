#include "achievements/AchievementsClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_ACHIEVEMENTS_CLASSES(X) X(AchievementsManager)

KINWELL_ACHIEVEMENTS_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterAchievementsClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_ACHIEVEMENTS_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
