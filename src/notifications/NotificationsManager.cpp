#include "notifications/NotificationsManager.h"

void NotificationsManager::SetupNotifications() {}
void NotificationsManager::ConfigureMissNotifications() {}

KINWELL_REGISTER_CLASS(NotificationsManager)
