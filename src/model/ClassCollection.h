#pragma once
// The shared records with their text codecs, and the calendar operations.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/time.h"
#include "model/Enums.h"

// The person to hug. Stored as "Relationship|label|iconId".
class Person {
 public:
  Person() = default;
  Person(HugPerson relationship, std::string label, int32_t iconId);

  std::string ToTaskString() const;
  // Never fails: texts the encoder cannot have written decode to a usable stand-in.
  static Person ToPerson(const std::string& raw);

  HugPerson relationship = HugPerson::None;
  std::string label;
  int32_t icon_id = 0;
};

// The two local notifications of a simple task. Ids stay texts; "-1" means none scheduled.
class NotificationIDS {
 public:
  NotificationIDS() = default;
  NotificationIDS(std::string simpleReminderID, std::string taskFailed);

  std::string ToTaskIdString() const;
  static NotificationIDS ToNotificationIDS(const std::string& raw);

  std::string simpleReminderID = "-1";
  std::string taskFailedID = "-1";
};

// A simple hug task, also the sub-task of a complex task.
class TaskToDo {
 public:
  TaskToDo() = default;
  TaskToDo(int32_t taskID, const std::string& hugPersonRaw, std::string taskStartTime,
           std::string taskExpirationTime, std::string taskName, int32_t currentProgress,
           int32_t totalReqProgress, const std::string& taskNotifID);

  std::string GetProperName() const;
  std::string GetProperPersonToHugString() const;
  // Multi-line dump for the diagnostic log.
  std::string ToString() const;

  int32_t taskID = 0;
  Person hugPerson;
  std::string taskStartTime;
  std::string taskExpirationTime;
  std::string taskName;
  int32_t currentProgress = 0;
  int32_t totalReqProgress = 0;
  NotificationIDS taskNotifID;
};

// A task made of sub-tasks. Components are shared: screens change them in place.
class ComplexTask {
 public:
  ComplexTask() = default;
  ComplexTask(std::string taskID, std::string taskStartTime, std::string taskExpirationTime,
              std::vector<std::shared_ptr<TaskToDo>> components, std::string taskName);

  // Sub-task ids in order, joined with ",".
  std::string GetComponenstIds() const;

  std::string taskID;
  std::string taskStartTime;
  std::string taskExpirationTime;
  std::string taskName;
  std::vector<std::shared_ptr<TaskToDo>> components;
};

class MissNotificationSetup;
class MissNotifGlobalHolder;
class MissNotification;

class ClassCollection {
 public:
  using Person = ::Person;
  using NotificationIDS = ::NotificationIDS;
  using TaskToDo = ::TaskToDo;
  using ComplexTask = ::ComplexTask;
  using HugPerson = ::HugPerson;
  using ChosenDifficulty = ::ChosenDifficulty;
  using TaskProgressType = ::TaskProgressType;
  // The miss-you records (model/MissNotifications.h).
  using MissNotificationSetup = ::MissNotificationSetup;
  using MissNotifGlobalHolder = ::MissNotifGlobalHolder;
  using MissNotification = ::MissNotification;
  static MissNotifGlobalHolder missNotifGlobalHolder;

  // Weeks run Sunday 00:00:00 to Saturday 23:59:59, local wall clock.
  static kinwell::engine::DateTime CalculateEndOfThisWeek();
  static int32_t FullDaysTillNextWeek();
  static kinwell::engine::DateTime CalculateLastDayOfThisWeek();
  static kinwell::engine::TimeSpan TimeTillNextDay();
  static int32_t CalculateDaysTillCertainDate(kinwell::engine::DateTime certainDate);
  static kinwell::engine::DateTime GetNotificationDateTime(
      float percentFromExpirationDate, kinwell::engine::DateTime expirationDate);
  // The same, measured from `from` instead of now.
  static kinwell::engine::DateTime GetNotificationDateTimeFrom(
      float percentFromExpirationDate, kinwell::engine::DateTime from,
      kinwell::engine::DateTime expirationDate);
  static float SquareIt(float number, int32_t times);
};
