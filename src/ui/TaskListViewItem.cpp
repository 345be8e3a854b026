#include "ui/TaskListViewItem.h"

#include <fmt/format.h>

#include "model/ClassCollection.h"

void TaskListViewItem::UpdateTaskUI(std::shared_ptr<TaskToDo> newTask) {
  task = std::move(newTask);
  if (!task) return;
  if (taskNameTxt && taskNameTxt->text) taskNameTxt->text->text = task->GetProperName();
  if (progressTxt && progressTxt->text)
    progressTxt->text->text = fmt::format("{0}/{1}", task->currentProgress, task->totalReqProgress);
}

KINWELL_REGISTER_CLASS(TaskListViewItem,
    .Ref("taskNameTxt", &TaskListViewItem::taskNameTxt)
    .Ref("progressTxt", &TaskListViewItem::progressTxt))
