#include "ui/DataBoxes.h"

#include "model/MemoryManager_Core.h"

void DataBoxes::Show() {
  if (tasksCompletedVariable && tasksCompletedVariable->text)
    tasksCompletedVariable->text->text = std::to_string(MemoryManager_Core::GetHugTasksCompleted());
  if (weeksCompletedVariable && weeksCompletedVariable->text)
    weeksCompletedVariable->text->text = std::to_string(MemoryManager_Core::GetWeeksAmountCompleted());
}

KINWELL_REGISTER_CLASS(DataBoxes,
    .Ref("tasksCompletedVariable", &DataBoxes::tasksCompletedVariable)
    .Ref("weeksCompletedVariable", &DataBoxes::weeksCompletedVariable)
    .Action("Show", &DataBoxes::Show))
