#pragma once
// The controller classes of src/progression, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterProgressionClasses(kinwell::engine::ClassRegistry& registry);
