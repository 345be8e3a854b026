/*
 * Forwards the task screens' click sound to the app's cues.
 */
#include "ui/TaskUiWidgets.h"

#include "ui/Cues.h"

namespace taskui {

void ClickSound() { Cues::ButtonClick(); }

}  // namespace taskui
