#pragma once
// The controller classes of src/notifications, added to a registry by the app wiring.
namespace kinwell::engine {
class ClassRegistry;
}  // namespace kinwell::engine

void RegisterNotificationsClasses(kinwell::engine::ClassRegistry& registry);
