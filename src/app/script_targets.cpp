// Named objects that `call` and `get` reach besides components.
#include "app/script_commands.h"
#include "core/AppManager.h"
#include "engine/binding.h"
#include "game/GameContext.h"

namespace kinwell::app {

ScriptTarget LiveLevelProgress() {
  ScriptTarget target;
  if (auto* level = AppManager::instance ? GameContext::LiveLevel() : nullptr) {
    target.self = level;
    target.info = engine::ClassRegistry::Get().Find("LevelProgress");
  }
  return target;
}

}  // namespace kinwell::app
