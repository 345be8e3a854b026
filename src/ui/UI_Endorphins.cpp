#include "ui/UI_Endorphins.h"

void UI_Endorphins::ManageEndorphinsBar(bool) {}
void UI_Endorphins::Callable_ManageEndorphinsBar() {}

KINWELL_REGISTER_CLASS(UI_Endorphins)
