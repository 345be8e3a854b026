#pragma once
#include "engine/object.h"

namespace Organizer::Notifications::Platforms {
class INotification;
}

// Front of the local notifications: task reminders and the miss-you series.
class NotificationsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(NotificationsManager)
 public:
  void SetupNotifications();
  void ConfigureMissNotifications();

  // The platform adapter, created by SetupNotifications.
  Organizer::Notifications::Platforms::INotification* Notification = nullptr;
};
