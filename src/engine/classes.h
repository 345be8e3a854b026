#pragma once
// The engine's own controller classes, added to a registry by the app wiring.
namespace kinwell::engine {

class ClassRegistry;
void RegisterEngineClasses(ClassRegistry& registry);

}  // namespace kinwell::engine
