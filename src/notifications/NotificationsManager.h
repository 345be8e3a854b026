#pragma once
#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/time.h"

namespace Organizer::Notifications::Platforms {
class INotification;
}

// Front of the local notifications: task reminders and the miss-you series.
class NotificationsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(NotificationsManager)
 public:
  void SetupNotifications();
  void ConfigureMissNotifications();
  // Schedules a plain task notification; the platform id, or -1 when none was scheduled.
  int32_t CreateNotification(const std::string& title, const std::string& text,
                             kinwell::engine::DateTime fireTime);

  // The platform adapter, created by SetupNotifications.
  Organizer::Notifications::Platforms::INotification* Notification = nullptr;
};
