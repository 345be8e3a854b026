#include "core/App.h"

#include "engine/runtime.h"

void App::Awake() {
  kinwell::engine::Log().Warning("Start App initialize");
  gameObject->dontDestroyOnLoad = true;
}

KINWELL_REGISTER_CLASS(App)
