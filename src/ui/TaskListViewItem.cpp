#include "ui/TaskListViewItem.h"

#include <fmt/format.h>

#include "core/AppManager.h"
#include "model/ClassCollection.h"
#include "ui/TemplateHolder.h"

void TaskListViewItem::UpdateTaskUI(std::shared_ptr<TaskToDo> newTask) {
  task = std::move(newTask);
  if (!task) return;
  if (taskNameTxt && taskNameTxt->text) taskNameTxt->text->text = task->GetProperName();
  if (progressTxt && progressTxt->text)
    progressTxt->text->text = fmt::format("{0}/{1}", task->currentProgress, task->totalReqProgress);
  auto* holder = AppManager::instance ? AppManager::instance->templateHolder : nullptr;
  if (personIcon && personIcon->image && holder)
    if (auto icon = holder->GetProperPersonSpriteById(task->hugPerson.icon_id))
      personIcon->image->sprite = icon->sprite;
}

KINWELL_REGISTER_CLASS(TaskListViewItem,
    .Ref("taskNameTxt", &TaskListViewItem::taskNameTxt)
    .Ref("progressTxt", &TaskListViewItem::progressTxt)
    .Ref("personIcon", &TaskListViewItem::personIcon))
