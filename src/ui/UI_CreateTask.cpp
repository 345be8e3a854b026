#include "ui/UI_CreateTask.h"

KINWELL_REGISTER_CLASS(UI_CreateTask, .Action("SetDefaultData", &UI_CreateTask::SetDefaultData))
