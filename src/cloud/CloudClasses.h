#pragma once
// The controller classes of src/cloud, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterCloudClasses(kinwell::engine::ClassRegistry& registry);
