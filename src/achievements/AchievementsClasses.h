#pragma once
// The controller classes of src/achievements, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterAchievementsClasses(kinwell::engine::ClassRegistry& registry);
