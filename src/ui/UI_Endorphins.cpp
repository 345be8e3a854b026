#include "ui/UI_Endorphins.h"

void UI_Endorphins::ManageEndorphinsBar(bool) {}

KINWELL_REGISTER_CLASS(UI_Endorphins)
