#pragma once
// The controller classes of src/ui, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterUiClasses(kinwell::engine::ClassRegistry& registry);
