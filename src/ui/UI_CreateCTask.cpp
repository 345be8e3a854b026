#include "ui/UI_CreateCTask.h"

KINWELL_REGISTER_CLASS(UI_CreateCTask, .Action("SetDefaultData", &UI_CreateCTask::SetDefaultData))
