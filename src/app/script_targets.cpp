// Named objects that `call` and `get` reach besides components.
#include "app/script_commands.h"
#include "core/AppManager.h"
#include "engine/binding.h"

namespace kinwell::app {

ScriptTarget LiveLevelProgress() {
  ScriptTarget target;
  if (AppManager::instance && AppManager::instance->levelProgress) {
    target.self = AppManager::instance->levelProgress.get();
    target.info = engine::ClassRegistry::Get().Find("LevelProgress");
  }
  return target;
}

}  // namespace kinwell::app
