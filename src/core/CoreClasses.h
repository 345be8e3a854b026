#pragma once
// The controller classes of src/core, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterCoreClasses(kinwell::engine::ClassRegistry& registry);
