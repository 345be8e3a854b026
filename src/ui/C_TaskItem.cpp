#include "ui/C_TaskItem.h"

#include <fmt/format.h>

#include "model/ClassCollection.h"

void C_TaskItem::UpdateTaskUI(std::shared_ptr<ComplexTask> newTask) {
  task = std::move(newTask);
  if (!task) return;
  if (taskNameTxt && taskNameTxt->text) taskNameTxt->text->text = task->taskName;
  if (progressTxt && progressTxt->text)
    progressTxt->text->text = fmt::format("{0} people", task->components.size());
}

KINWELL_REGISTER_CLASS(C_TaskItem,
    .Ref("taskNameTxt", &C_TaskItem::taskNameTxt)
    .Ref("progressTxt", &C_TaskItem::progressTxt))
