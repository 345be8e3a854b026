/*
 * Registers the component with the engine; its open call has an empty body.
 */
#include "ui/UI_NameTask.h"

void UI_NameTask::OpenNameTaskPanel(TaskType) {}

KINWELL_REGISTER_CLASS(UI_NameTask)
