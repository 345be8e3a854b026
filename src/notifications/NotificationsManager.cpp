#include "notifications/NotificationsManager.h"

void NotificationsManager::SetupNotifications() {}
void NotificationsManager::ConfigureMissNotifications() {}
int32_t NotificationsManager::CreateNotification(const std::string&, const std::string&,
                                                 kinwell::engine::DateTime) {
  return -1;
}

KINWELL_REGISTER_CLASS(NotificationsManager)
