#pragma once
// The controller classes of src/game, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterGameClasses(kinwell::engine::ClassRegistry& registry);
