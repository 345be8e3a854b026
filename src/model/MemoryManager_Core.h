#pragma once
// Static front over the preference store for progress, people, lists and tasks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/time.h"
#include "model/AppSignals.h"
#include "model/ClassCollection.h"
#include "model/Enums.h"

class MemoryManager_Core {
 public:
  // Where the model's upward calls go: wired by the app manager while it lives, or by a test.
  static AppSignals* signals;
  // The wired signals, or ones that do nothing.
  static AppSignals& Signals();

  // Scalar keys.
  static inline const std::string strFirstLaunchDate = "FirstLaunchDate";
  static inline const std::string strLastDateLaunched = "LastDateLaunched";
  static inline const std::string strWeekEndDate = "WeekEndDate";
  static inline const std::string strCurrentLevel = "CurrentLevel";
  static inline const std::string strCurrentWeekIndex = "CurrentWeekIndex";
  static inline const std::string strCurrentGlobalExperience = "CurrentGlobalExperience";
  static inline const std::string strCurrentWeekStarsExperience = "CurrentWeekStarsExperience";
  static inline const std::string strCurrentExperienceMultiplier = "CurrentExperienceMultiplier";
  static inline const std::string strCurrentDifficulty = "CurrentDifficulty";
  static inline const std::string strHugTasksCompleted = "HugTasksCompleted";
  static inline const std::string strHugTasksFailed = "HugTasksFailed";
  static inline const std::string strWeeksCompleted = "WeeksCompleted";
  // The week index whose goal was reached (-1: none), so that a week is counted once.
  static inline const std::string strPassedWeekIndex = "PassedWeekIndex";
  static inline const std::string strCoins = "Coins";
  // Notifications whose coin reward was paid, as "ID@fire time" joined by ",": ids alone
  // could repeat on a scheduler that lost its state.
  static inline const std::string strRewardedNotifications = "RewardedNotifications";
  static inline const std::string strChosenPersonIconId = "ChosenPersonIconId";
  static inline const std::string strChosenGender = "ChosenGender";
  static inline const std::string strRecordedLastUsedPeopleForTasks =
      "RecordedLastUsedPeopleForTasks";
  static inline const std::string strMissYouNotifIndex = "MissYouNotifIndex";
  static inline const std::string strUncheckedAchievements = "UncheckedAchievements";
  static inline const std::string strHasUncheckedAchievements = "strHasUncheckedAchievements";
  static inline const std::string strTasksStored = "TasksStored";
  static inline const std::string strComplexTasksStored = "ComplexTasksStored";

  // Prefixes of composed keys.
  static inline const std::string strChannelCreated = "ChannelCreated: ";
  static inline const std::string strHugPersonLastAvatar = "HugPersonLastAvatar-";
  static inline const std::string strHugPersonLastLabel = "HugPersonLastLabel-";
  static inline const std::string strRecentHugs = "strRecentHugs";
  static inline const std::string strComplexTaskComponents = "ComplexTaskComponents_";

  // Field names of a simple task or sub-task, joined to its id with Merge.
  static inline const std::string strHugPersonRaw = "hugPersonRaw";
  static inline const std::string strTaskStartTime = "taskStartTime";
  static inline const std::string strTaskExpirationTime = "taskExpirationTime";
  static inline const std::string strTaskName = "taskName";
  static inline const std::string strTaskCurrProgress = "taskCurrProgress";
  static inline const std::string strTaskTotalReqProgress = "taskTotalReqProgress";
  static inline const std::string strTaskNotifID = "taskNotifID";
  // Field names of a complex task.
  static inline const std::string strC_TaskStartTime = "C_taskStartTime";
  static inline const std::string strC_TaskExpirationTime = "C_taskExpirationTime";
  static inline const std::string strC_TaskName = "C_taskName";

  // Marker for a date or text not yet set.
  static inline const std::string strNone = "none";

  // Short-lived lists, filled by their reads and written back by their writes.
  static std::vector<int32_t> missIndexes;
  static std::vector<int32_t> LastRecordedUsedPeople;
  static std::vector<AchievementSpecified> achievementsUnchecked;

  // "<id>-<component>".
  static std::string Merge(int32_t id, const std::string& component);
  static std::string Merge(const std::string& id, const std::string& component);

  // The switchable diagnostic log: written only while the app manager exists with useLogs.
  static void Log(const std::string& message);

  static int32_t GetCurrentLevel();
  static void SetCurrentLevel(int32_t newCurrentLevel);
  static int32_t GetCurrentWeekIndex();
  static void SetCurrentWeekIndex(int32_t newCurrentWeekIndex);
  static int32_t GetCurrentGlobalExperience();
  static void SetCurrentGlobalExperience(int32_t newCurrentGlobalExperience);
  static int32_t GetCurrentWeekStarsExperience();
  static void SetCurrentWeekStarsExperience(int32_t newCurrentWeekStarsExperience);
  static float GetExperienceMult();
  static void SetExperienceMult(float newExperienceMult);
  static ChosenDifficulty GetCurrentDifficulty();
  static int32_t GetCurrentDifficultyInt();
  static void SetCurrentDifficulty(ChosenDifficulty newChosenDifficulty);
  static int32_t GetHugTasksCompleted();
  static void SetHugTasksCompleted(int32_t newTasksAmount);
  static int32_t GetHugTasksFailed();
  static void SetHugTasksFailed(int32_t newTasksFailedAmount);
  static int32_t GetWeeksAmountCompleted();
  static void SetWeeksAmountCompleted(int32_t newWeeksAmount);
  static int32_t GetPassedWeekIndex();
  static void SetPassedWeekIndex(int32_t weekIndex);
  static int32_t GetCoinsAmount();
  static void SetCoinsAmount(int32_t newValue);
  static int32_t GetSavedPersonIconId();
  static void SetSavedPersonIconId(int32_t id);
  static int32_t GetPersonGender();
  // 1 male, 2 female; anything else is logged as an error and stored anyway.
  static void SetPersonGender(int32_t gender);

  // Whether the recorded end of week lies in the past (nothing is recorded).
  static bool IsWeekOver();
  static bool PastWeekEnd(const kinwell::engine::DateTime& storedEnd,
                          const kinwell::engine::DateTime& now);
  static std::string GetWeekEndDate();
  static void SetWeekEndDate(kinwell::engine::DateTime newWeekEndDate);
  static void SetWeekEndDate(const std::string& newWeekEndDate);
  static std::string GetLastUsedPeople();
  static void SetLastUsedPeople(const std::string& rawStrPeople);
  static std::string GetAllUncheckedAchievements_stringRaw();
  static void SetAllUncheckedAchievements_stringRaw(const std::string& data);
  static int32_t HasUncheckedAchievementsRaw();
  static void SetHasUncheckedAchievementsRaw(int32_t newValue);
  static bool HasUncheckedAchievements();
  static void SetHasUncheckedAchievements(bool newValue);

  static int32_t GetHugPersonAssignedAvatarId(HugPerson hugPerson);
  static void SetHugPersonAssignedAvatarId(HugPerson hugPerson, int32_t assignedAvatarId);
  static std::string GetHugPersonLastLabel(HugPerson hugPerson);
  static void SetHugPersonLastLabel(HugPerson hugPerson, const std::string& newLabel);
  static int32_t GetRecentHugs(HugPerson hugPerson, const std::string& label);
  static void SetRecentHugs(HugPerson hugPerson, const std::string& label, int32_t lastHugs);
  static bool IsChannelCreated(const std::string& id);
  static void SetChannelCreated(const std::string& id);

  // True while the intro has not been finished; only reads.
  static bool IsFirstLaunchPromo();
  // Records the first launch when none is stored yet, and says whether it did.
  static bool IsFirstLaunch();
  static void SetFirstLaunchNow();
  // Now when no first launch is recorded.
  static kinwell::engine::DateTime GetFirstTimeLaunched();
  // The previous launch time; records now as the new one.
  static kinwell::engine::DateTime GetLastTimeLaunched();
  static void SetLastTimeLaunched();
  // Records the end of the current week when the stored one has passed (or is missing).
  static bool HasNewWeekStarted();

  static void GetMissNotificationsIndexes();
  static void SetMissNotificationsIndexes();
  static void GetLastUsedPeopleToList();
  static void PeekLastUsedPerson(HugPerson last);
  static void GetAllUncheckedAchievements();
  static void UpdateAllUncheckedAchievements();

  // The store's part of a progress reset (game::NullProgress resets the rest).
  static void NullProgress();
  static void NullAssignedIconsToHugPeople();
  static void NullRecentHugsRecordedLastPersonsLabels();

  // Task store (MemoryManager_Core_Tasks.cpp).
  static void UpdateAllTasks();
  // `startUp`: a launch reports unreadable deadlines afresh; the check of a running app
  // (each minute) does not repeat them.
  static void CheckOverdueTasks(bool startUp = true);
  static void CheckOverdueComplexTasks();

  // Running tasks, loaded from the store. Records are shared with the cards, which change
  // them in place before saving; every load replaces them with new records.
  static std::vector<int32_t> tasksAvailableIDs;
  static std::vector<std::shared_ptr<TaskToDo>> tasks;
  static std::vector<std::string> complexTasksIds;
  static std::vector<std::shared_ptr<ComplexTask>> complexTasks;

  // Simple-task id when true, sub-task id when false. A new id is never one in use by a
  // running simple task, a stored sub-task of a running complex task, or (for sub-tasks)
  // one of `pendingComponents`: the sub-tasks of a complex task still being built.
  static int32_t GetUniqueTaskID(
      bool forSimpleTask, const std::vector<std::shared_ptr<TaskToDo>>& pendingComponents = {});
  static void SaveTask(const TaskToDo& taskToSave);
  static void UpdateExistingTask(const TaskToDo& taskToSave);
  static void SaveTaskAsComponent(const TaskToDo& taskToSave);
  static TaskToDo GetTask(int32_t id);
  static void AddTaskToAwailable(int32_t id);
  static void RemoveTaskFromAwailable(int32_t id);
  static bool IsTaskAwailable(int32_t id);
  static std::string GetTasks();
  static void SetTasks(const std::string& rawStrTasks);
  static void GetAvailableTasks();
  static void LoadTasksData();
  static void NullTasks();

  static std::string GetUniqueComplexTaskID();
  static void SaveComplexTask(const ComplexTask& taskToSave);
  static void UpdateExistingComplexTask(const ComplexTask& taskToSave);
  // Null when the task's component list cannot be read (warned, nothing deleted).
  static std::shared_ptr<ComplexTask> GetComplexTask(const std::string& id);
  static std::string GetComponentIdsFromTask(const std::string& complexTaskId);
  static std::vector<std::shared_ptr<TaskToDo>> GetComplexTaskComponents(const std::string& ids);
  static void SaveComponentIdsForComplexTask(const ComplexTask& task);
  static void NullComponentIdsFromComplexTask(const std::string& complexTaskId);
  static void AddComplexTaskToAvailable(const std::string& id);
  static void RemoveComplexTaskFromAvailable(const std::string& id);
  static bool IsComplexTaskAvailable(const std::string& id);
  static std::string GetComplexTasks();
  static void SetComplexTasks(const std::string& rawStrComplexTasks);
  static void GetAvailableComplexTasks();
  static void LoadComplexTasksData();
  static void NullComplexTasks();
  static int32_t CreateUniqueIDForCTaskComponent(
      const std::string& CTaskID,
      const std::vector<std::shared_ptr<TaskToDo>>& pendingComponents = {});

  static void UpdateTasks();
  static void UpdateComplexTasks();
};

// The short name the app's files use for it.
using MM = MemoryManager_Core;
