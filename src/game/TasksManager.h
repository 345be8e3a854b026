#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/time.h"
#include "model/ClassCollection.h"
#include "notifications/NotificationsManager.h"

// Task creation and the model side of a task's life: hugs, completion, expiry.
class TasksManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(TasksManager)
 public:
  static inline const std::string& strReminderTitle = NotificationsManager::strTaskReminderTitle;
  static inline const std::string& strFailedTitle = NotificationsManager::strTaskFailedTitle;

  void Awake() override;

  // The texts of a simple task's two notifications.
  static std::string ReminderText(const Person& person);
  static std::string FailedText(const Person& person);

  // Stores a new simple task with its reminder and failure notice, and shows its card.
  void CreateTask(const Person& person, kinwell::engine::DateTime notificationTime,
                  kinwell::engine::DateTime expirationTime, const std::string& taskName,
                  int32_t amountOfReps);
  void ShowAllTasks();
  void WipeTasks();

  // A hug on a simple task card: progress, save, and the completion when it was the last
  // one. `shrinkCard` is the card's own last step. True when the task completed.
  // `loggedId` receives the hug's log entry.
  static bool AddHugToSimpleTask(TaskToDo& task, const std::function<void()>& shrinkCard = {},
                                 int64_t* loggedId = nullptr);
  // A hug on a sub-task of the opened complex task `parentId`: its progress, its log entry
  // (into `loggedId`), and its relationship for the achievements once it is done. A done
  // sub-task takes no more. True when this hug finished it. The opened task stores the
  // record and completes it once every sub-task is done.
  static bool AddHugToSubTask(TaskToDo& subTask, const std::string& parentId,
                              int64_t* loggedId = nullptr);
  // Completion sequences, run once every hug is given.
  static void CompleteSimpleTask(const TaskToDo& task,
                                 const std::function<void()>& shrinkCard = {});
  static void CompleteComplexTask(const ComplexTask& complexTask,
                                  const std::function<void()>& closeOpenedTask = {});
  // The hugs a complex task is worth: 1.2 times its sub-tasks' hugs, truncated.
  static int32_t ComplexTaskHugsTotal(const ComplexTask& complexTask);
  // Cancels a stored notification id; ids that are no number are skipped with a warning.
  static void CancelStoredNotification(const std::string& idText);
  // Cancels the reminder and failure notice of every loaded simple task (before they are
  // dropped, so that nothing fires for a task that is gone).
  static void CancelLoadedTasksNotifications();

  kinwell::engine::Ref<NotificationsManager> notifManager;
};
