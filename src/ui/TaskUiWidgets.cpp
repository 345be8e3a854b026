/*
 * Defines the click helper here, so the widgets header needs no AppManager.
 */
#include "ui/TaskUiWidgets.h"

#include "core/AppManager.h"

namespace taskui {

void ClickSound() {
  if (auto* app = AppManager::instance) app->MakeButtonClickSound();
}

}  // namespace taskui
