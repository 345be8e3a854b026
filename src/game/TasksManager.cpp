/*
 * Carries a task from creation to completion. Creating one schedules its two notifications and
 * stores their ids with it, so that completion or a wipe can cancel them later. A hug on a simple
 * task is saved, logged and, at the goal, completes the task here; a hug on a sub-task is logged
 * but left for the caller to store. Both completion sequences credit the level model, remove the
 * task, reload the lists and then give the endorphins.
 */
#include "game/TasksManager.h"

#include <fmt/format.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "engine/prefs/stored_numbers.h"
#include "engine/runtime.h"
#include "game/GameContext.h"
#include "game/Rewards.h"
#include "history/HugHistory.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"
#include "notifications/INotification.h"
#include "notifications/NotificationsManager.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

using kinwell::engine::DateTime;

void TasksManager::Awake() {
  if (auto* scene = kinwell::engine::ActiveScene()) {
    // The first manager found is used. With none in the scene, tasks are still created, but
    // without notifications.
    auto found = scene->FindAll<NotificationsManager>();
    if (!found.empty()) notifManager = found.front();
  }
}

std::string TasksManager::ReminderText(const Person& person) {
  return NotificationsManager::TaskReminderText(person);
}

std::string TasksManager::FailedText(const Person& person) {
  return NotificationsManager::TaskFailedText(person);
}

void TasksManager::CreateTask(const Person& person, DateTime notificationTime,
                              DateTime expirationTime, const std::string& taskName,
                              int32_t amountOfReps) {
  const int32_t taskID = MM::GetUniqueTaskID(true);
  // A negative id means that nothing was scheduled. Without a manager the task is stored with
  // "-1|-1", which CancelStoredNotification later passes over.
  int32_t reminderId = -1;
  int32_t failedId = -1;
  if (notifManager) {
    reminderId =
        notifManager->CreateNotification(strReminderTitle, ReminderText(person), notificationTime);
    failedId = notifManager->CreateNotification(strFailedTitle, FailedText(person), expirationTime);
  }
  // Both ids travel in one text, the reminder first: 41 and 42 become "41|42". Progress starts at
  // 0.
  const TaskToDo task(taskID, person.ToTaskString(), kinwell::engine::Now().ToStored(),
                      expirationTime.ToStored(), taskName, 0, amountOfReps,
                      std::to_string(reminderId) + "|" + std::to_string(failedId));
  MM::SaveTask(task);
  // The lists are reloaded before the signal goes out, so whoever handles it finds the new task in
  // them.
  MM::UpdateAllTasks();
  MM::Log("Created task");
  MM::Signals().TaskCreated(MM::GetTask(taskID));
}

void TasksManager::ShowAllTasks() {
  MM::Log("---TASKS DATA---");
  MM::Log("Total tasks amount: " + std::to_string(MM::tasks.size()));
  for (const auto& task : MM::tasks) MM::Log("<>" + task->ToString());
}

void TasksManager::WipeTasks() {
  // This has to come first, because the ids are read from the loaded tasks, which the two calls
  // below clear and reload.
  CancelLoadedTasksNotifications();
  MM::NullTasks();
  MM::UpdateAllTasks();
  MM::Signals().TasksListChanged();
}

void TasksManager::CancelLoadedTasksNotifications() {
  for (const auto& task : MM::tasks) {
    if (!task) continue;
    CancelStoredNotification(task->taskNotifID.simpleReminderID);
    CancelStoredNotification(task->taskNotifID.taskFailedID);
  }
}

void TasksManager::CancelStoredNotification(const std::string& idText) {
  const auto id = ParseDecimal(idText);
  if (!id) {
    kinwell::engine::Log().Warning(
        fmt::format("Notification id \"{}\" is not a number; not cancelled", idText));
    return;
  }
  if (*id < 0) return;  // nothing was scheduled
  auto* notifications = GameContext::LiveNotifications();
  // With no live notifications object the call ends quietly; the stored id is left as it is.
  if (!notifications || !notifications->Notification) return;
  notifications->Notification->CancelNotification(*id);
}

bool TasksManager::AddHugToSimpleTask(TaskToDo& task, const std::function<void()>& shrinkCard,
                                      int64_t* loggedId) {
  task.currentProgress = kinwell::engine::SaturatingAdd(task.currentProgress, 1);
  // Saving and logging come before the completion check, since completion removes the task from
  // the available ones.
  MM::UpdateExistingTask(task);
  const int64_t logged = history::RecordHug(task);
  if (loggedId) *loggedId = logged;
  // With a goal of 5, the first four hugs return false here and the one that takes 4 to 5 goes on
  // to completion. After that the record may be gone, so it is not read again.
  if (task.currentProgress < task.totalReqProgress) return false;
  CompleteSimpleTask(task, shrinkCard);
  return true;
}

void TasksManager::CompleteSimpleTask(const TaskToDo& taskRef,
                                      const std::function<void()>& shrinkCard) {
  // The record may live in the store's list, which the reload below replaces.
  const TaskToDo task = taskRef;
  MM::Log("Task completed!");
  // The level is credited with the task's goal rather than its progress count, and the completion
  // signal below carries the same number.
  if (auto* level = GameContext::LiveLevel()) level->OnTaskCompleted(task.totalReqProgress);
  CancelStoredNotification(task.taskNotifID.simpleReminderID);
  CancelStoredNotification(task.taskNotifID.taskFailedID);
  MM::RemoveTaskFromAwailable(task.taskID);
  MM::UpdateAllTasks();
  game::AddEndorphins(MemoryManager_Addon_1_Endorphins::endorphinsReward_Task);
  MemoryManager_Addon_2_Achievements::AddCollectedHugTypeForAchievement(
      task.hugPerson.relationship);
  MM::Signals().TaskCompleted(task.hugPerson.relationship, task.hugPerson.label,
                              task.totalReqProgress);
  // The card's own step runs last, when the store, the rewards and the signal are done. It may be
  // empty.
  if (shrinkCard) shrinkCard();
}

bool TasksManager::AddHugToSubTask(TaskToDo& subTask, const std::string& parentId,
                                   int64_t* loggedId) {
  // Besides stopping the count at the goal, this keeps the relationship from being credited twice.
  // A refused hug leaves `loggedId` untouched.
  if (subTask.currentProgress >= subTask.totalReqProgress) return false;
  subTask.currentProgress += 1;
  // Without a parent id the hug is not logged and 0 is reported as its entry, because RecordHug
  // would file it as a simple task's hug.
  const int64_t logged = parentId.empty() ? 0 : history::RecordHug(subTask, parentId);
  if (loggedId) *loggedId = logged;
  if (subTask.currentProgress < subTask.totalReqProgress) return false;
  MemoryManager_Addon_2_Achievements::AddCollectedHugTypeForAchievement(
      subTask.hugPerson.relationship);
  return true;
}

int32_t TasksManager::ComplexTaskHugsTotal(const ComplexTask& complexTask) {
  int32_t sum = 0;
  for (const auto& sub : complexTask.components)
    if (sub) sum = kinwell::engine::SaturatingAdd(sum, sub->totalReqProgress);
  // Sub-tasks of 3, 4 and 6 hugs add up to 13; 13 times 1.2 is 15.6, which gives 15. Empty entries
  // are skipped, and a task without sub-tasks is worth 0.
  return kinwell::engine::SaturatingInt(static_cast<float>(sum) * 1.2f);
}

void TasksManager::CompleteComplexTask(const ComplexTask& complexTaskRef,
                                       const std::function<void()>& closeOpenedTask) {
  // The id and the total are taken up front, so nothing below depends on a record that the removal
  // and reload may drop.
  const std::string id = complexTaskRef.taskID;
  const int32_t hugsTotal = ComplexTaskHugsTotal(complexTaskRef);
  if (auto* level = GameContext::LiveLevel()) level->OnTaskCompleted(hugsTotal);
  MM::Signals().FloatingText("Complex task completed! Well done!");
  MM::RemoveComplexTaskFromAvailable(id);
  MM::UpdateAllTasks();
  if (closeOpenedTask) closeOpenedTask();
  // No relationship is credited here, as AddHugToSubTask did that when each sub-task was finished.
  game::AddEndorphins(MemoryManager_Addon_1_Endorphins::endorphinsReward_ComplexTask);
}

KINWELL_CLASS_TABLE(TasksManager, .Action("ShowAllTasks", &TasksManager::ShowAllTasks)
                                      .Action("WipeTasks", &TasksManager::WipeTasks))
