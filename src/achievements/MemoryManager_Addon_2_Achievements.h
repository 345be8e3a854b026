#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/time.h"
#include "model/Enums.h"

// Static front over the achievement counters and unlock flags. Flags hold 0 (locked) or
// 1 (unlocked); only the stage tables and the collected hug types live in memory.
class MemoryManager_Addon_2_Achievements {
 public:
  // The first five names are stems: the stage number 1 to 3 is appended to form the preference
  // key. Changing a stem, or a whole key further down, would make values already stored
  // unreachable.
  static inline const std::string strEndorphinsAchievement = "EndorphinsAchievement";
  static inline const std::string strPassedWeeksAchievement = "PassedWeeksAchievement";
  static inline const std::string strCompletedTasksAchievement = "CompletedTasksAchievement";
  static inline const std::string strHugsCommitedAchievement = "HugsCommitedAchievement";
  static inline const std::string strLevelsReachedAchievement = "LevelsReachedAchievement";
  static inline const std::string strHugAllTypesAchievement = "HugAllTypesAchievement";
  static inline const std::string strEnterWeekInARowAchievement = "EnterWeekInARowAchievement";
  static inline const std::string strHugsTotal = "HugsTotal";
  static inline const std::string strHugAllTypesAchievementRaw = "HugAllTypesAchievementRaw";
  // Both row days hold either a stored date or MemoryManager_Core::strNone.
  static inline const std::string strLastDayEntryChecked = "LastDayEntryChecked";
  static inline const std::string strFirstDay7DaysInRowAchievement =
      "FirstDay7DaysInRowAchievement";

  // Entry i - 1 is the threshold of stage i.
  static const std::vector<float> endorphinsAmountLevels;
  // Weeks, tasks, hugs and levels are whole-number counters, so their tables hold integers; only
  // endorphins are compared as floats.
  static const std::vector<int32_t> passedWeekLevels;
  static const std::vector<int32_t> completedTasksLevels;
  static const std::vector<int32_t> hugsCommitedLevels;
  static const std::vector<int32_t> levelsReachedLevels;

  // Follows HugAllTypesAchievementRaw; GetCollectedTypes reloads it, so changes made only here are
  // lost at the next check.
  static std::vector<HugPerson> collectedTypes;

  static void CheckAchievements();
  static void Sub_CheckEndorphinsAchievement();
  static void Sub_CheckPassedWeeksAchievement();
  static void Sub_CheckCompletedTasksAchievement();
  static void Sub_CheckCommitedHugsAchievement();
  static void Sub_CheckPassedLevelsAchievement();
  static void Sub_Spec_CheckHugAllTypesAchievement();
  static void Sub_Spec_LogIntoAppAchievement();

  // Ignores a type already in the list, so it can be called for each hug; a new type is stored
  // before the checks run.
  static void AddCollectedHugTypeForAchievement(HugPerson newType);
  static std::string GetCollectedTypes();
  // Judges the list in memory, so GetCollectedTypes has to run first when the stored string may be
  // newer.
  static bool IsAllHugTypesCollected();

  static void UpdateAchievementBySpecificType(AchievementSpecified achSpec, int value);
  static void UpdateAchievementByID(const std::string& id, int progress);
  static int GetAchievementValueBySpecificType(AchievementSpecified achSpec);
  static int GetAchievementValueByID(const std::string& id);
  static std::string GetAchievementIdBySpecType(AchievementSpecified specType);
  static AchievementSpecified GetAchievementSpecTypeById(const std::string& id);
  static void CustomAchievementIncrementalReport(AchievementSpecified specifiedAchievement,
                                                 int progress);
  // Lists the achievement as not yet seen (once) and reports the unlock to the game services.
  static void AddAchievementToUnchecked(AchievementSpecified achSpec);
  static void NullAchievements();
  // Whether the app counts the achievement as unlocked (its flag is exactly 1).
  static bool IsUnlocked(AchievementSpecified achSpec);
  // For an incremental achievement (the level stages, the seven-days streak): the steps the
  // app's own state stands for and the total; false for a standard one.
  static bool IncrementalSteps(AchievementSpecified achSpec, int& steps, int& total);
  static void OnAchievementRecievedCallback();

  // In these staged pairs level is the stage, 1 to 3, and not the player's level.
  static int GetEndorphinsAchievement(int level);
  static void SetEndorphinsAchievement(int level, int value);
  static int GetPassedWeeksAchievement(int level);
  static void SetPassedWeeksAchievement(int level, int value);
  static int GetCompletedTasksAchievement(int level);
  static void SetCompletedTasksAchievement(int level, int value);
  static int GetHugsCommitedAchievement(int level);
  static void SetHugsCommitedAchievement(int level, int value);
  static int GetLevelsReachedAchievement(int level);
  static void SetLevelsReachedAchievement(int level, int value);
  static int GetHugAllTypesAchievement();
  // A value above 0 also raises the unchecked mark and redraws the panel, so test the flag first
  // to avoid a second announcement.
  static void SetHugAllTypesAchievement(int value);
  static int GetEnterWeekInARowAchievement();
  static void SetEnterWeekInARowAchievement(int value);
  static int GetHugsTotal();
  static void SetHugsTotal(int newValue);
  static std::string GetHugAllTypesAchievementRaw();
  static void SetHugAllTypesAchievementRaw(const std::string& raw);
  static std::string GetLastDayEntryChecked();
  static void SetLastDayEntryChecked(const std::string& text);
  static void SetLastDayEntryChecked(kinwell::engine::DateTime date);
  static std::string GetFirstDay7DaysInRowChievement();
  static void SetFirstDay7DaysInRowChievement(const std::string& text);
  static void SetFirstDay7DaysInRowChievement(kinwell::engine::DateTime date);
};
