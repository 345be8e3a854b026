#pragma once
// The controller classes of src/analytics, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterAnalyticsClasses(kinwell::engine::ClassRegistry& registry);
