#pragma once
// Static front over the endorphins meter's stored values: amount, cap, the values the bar
// last showed, and the days of the last decay, cap raise and easing.
#include <cstdint>
#include <string>

#include "engine/time.h"
#include "progression/EndorphinsCurve.h"

class MemoryManager_Addon_1_Endorphins {
 public:
  enum class HappinessState : int32_t { Happy = 0, Neutral = 1, Sad = 2 };

  static inline const std::string strEndorphinsAmount = "EndorphinsAmount";
  static inline const std::string strEndorphinsCap = "EndorphinsCap";
  static inline const std::string strEndorphinsAmountOld = "OldEndValueBeforeChange";
  static inline const std::string strEndorphinsCapOld = "OldEndCapBeforeChange";
  static inline const std::string strLastEndoprhinsDecreaseDate = "LastEndorphinsDecreaseDate";
  static inline const std::string strLastCapIncreaseDate = "LastCapIncreaseDate";
  static inline const std::string strLastEasingDate = "LastEasingDate";

  static constexpr float endorphinsReward_Task = 5.0f;
  static constexpr float endorphinsReward_ComplexTask = 15.0f;
  static constexpr float endorphinsReward_BaseWeeklyTask = 15.0f;
  static constexpr float endorphinsReward_IncrementWeeklyTask = 3.0f;
  static constexpr float endorphinsReward_LevelUp = 30.0f;
  static constexpr float basicEndorphCap = 100.0f;
  static constexpr float minEndorphAmount = 0.0f;
  static constexpr float level_1_maxOffset = 30.0f;
  static constexpr float level_2_maxOffset = 50.0f;
  static constexpr int32_t level_1_percentDecrease = 30;
  static constexpr int32_t level_2_percentDecrease = 75;
  static constexpr float endophDecreaseOverMinute = 0.0085f;
  static constexpr float endophMinDecrease = 0.18f;
  static constexpr int32_t maxDaysWithoutEasingEffect = 2;
  // Time away that brings no decay, in minutes.
  static constexpr double minutesWithoutDecay = 175.0;
  // Share of the gap to the amount that one easing day takes off the cap, in percent.
  static constexpr float easingPercentPerDay = 20.0f;

  // Settings of the meter component that no operation reads.
  static inline float hoursWithoutDecrease = 3.0f;
  static inline float hoursDecreaseGrowingStage_1 = 1.0f;
  static inline float hoursDecreaseGrowingStage_2 = 2.0f;
  static inline float hoursDecreaseGrowingStage_3 = 3.0f;
  static inline float hoursFullDecrease = 5.0f;
  static inline float hoursDecreaseSlowing_1 = 1.0f;
  static inline float hoursDecreaseSlowing_2 = 1.0f;
  static inline float hoursDecreaseSlowing_3 = 1.0f;
  static inline float hoursDecreaseSlowing_4 = 1.0f;
  static inline float hoursDecreaseSlowing_5 = 1.0f;

  // Stores the new amount (raising the cap past it); game::AddEndorphins also looks for the
  // achievements it reaches.
  static void AddEndorphins(float addingAmount);
  // The decay of the time away by `curve`, once more than minutesWithoutDecay have passed.
  static bool EnterAndCalculateEndorphins_New(
      const EndorphinsCurve& curve = EndorphinsCurve::Current());
  // Writes the amount `curve` leaves after `minutesAway`.
  static void CalculateNewEndorphinsAmount(const EndorphinsCurve& curve, float minutesAway);
  static void OnNewDayStart_ResolveEndorphinBorders();
  static void RecordEndorphinsOldValues();
  static void OnEndorphinsBarAnimationEnd_RecordNewOldValues();
  static void PlayEndBarAnimation();
  static HappinessState GetCurrentHappinessState();
  static void OnWeekEnd_ResolveEndorphinBorders();
  static void DecreaseEndorphCapWithPercentOfDifference(int32_t decreasePercent);
  static void EnterAndCalculateEndorphins();
  static void NullEndorphinsRelatedMemory();
  static void EndLog(const std::string& message);

  static float GetCurrentEndorphinsAmount();
  static void SetCurrentEndorphinsAmount(float value);
  static float GetCurrentEndorphinsCap();
  static void SetCurrentEndorphinsCap(float value);
  static float GetOldEndorphinsAmount();
  static void SetOldEndorphinsAmount(float value);
  static float GetOldEndorphinsCap();
  static void SetOldEndorphinsCap(float value);

  // Date reads record a value at once when the key holds "none" (or anything that is not a
  // stored date), so they always return a stored date.
  static std::string GetLastEndorphinsDecreaseTime();
  static void SetLastEndorphinsDecreaseTime(const std::string& text);
  static void SetLastEndorphinsDecreaseTime(kinwell::engine::DateTime time);
  static std::string GetLastCapIncreaseDate();
  static void SetLastCapIncreaseDate(const std::string& text);
  static void SetLastCapIncreaseDate(kinwell::engine::DateTime day);
  static void SetLastCapIncreaseDateToday();
  static std::string GetLastEasingDate();
  static void SetLastEasingDate(const std::string& text);
  static void SetLastEasingDate(kinwell::engine::DateTime day);
  static void SetLastEasingDateToday();
};
