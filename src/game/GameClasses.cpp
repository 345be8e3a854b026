#include "game/GameClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_GAME_CLASSES(X) X(TasksManager) X(LevelProgress)

KINWELL_GAME_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterGameClasses(kinwell::engine::ClassRegistry& registry) {
  KINWELL_GAME_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
