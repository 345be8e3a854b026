#include "core/AppManager.h"

AppManager* AppManager::instance = nullptr;
