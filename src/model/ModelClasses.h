#pragma once
// The controller classes of src/model, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterModelClasses(kinwell::engine::ClassRegistry& registry);
