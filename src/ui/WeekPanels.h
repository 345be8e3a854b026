#pragma once
// The week card of the main list, the week panel and the experience popup.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"

class WeekTaskBox : public kinwell::engine::Component {
  KINWELL_COMPONENT(WeekTaskBox)
 public:
  using GameObject = kinwell::engine::GameObject;

  GameObject* progressTxt = nullptr;
  GameObject* timeLeftTxt = nullptr;
  GameObject* timeLeft_OnCompletedTxt = nullptr;
  GameObject* endorphinesRewardTxt = nullptr;
  GameObject* progressBarImg = nullptr;
  GameObject* panelCompleted = nullptr;
  GameObject* openButton = nullptr;  // the card's tap area
  int32_t currentWeekExp = 0;
  int32_t goalWeekExp = 0;
  int32_t currentWeekIndex = 0;
  int32_t endorphinesReward = 0;
  bool weekPassed = false;  // the goal was reached this week (also under a lower goal)
  int32_t updates = 0;  // how often the card was refreshed, for inspection

  void Awake() override;
  void UpdateData();
  void RefreshTimeLeft();
  // Long form "{0} days {1} hours", short form "{0}d {1}h".
  static std::string GetTimeLeftTillNextWeek(bool long_t);
  void OnClick_OpenWeekTask();
};

class UI_WeekTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_WeekTask)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  float defaultTimeDelayToDisable = 0.5f;
  GameObject* weekTaskpanel_inProgress = nullptr;
  GameObject* weekTaskpanel_passed = nullptr;
  Animation* weekTaskInProgress_fadeIn = nullptr;
  Animation* weekTaskCompleted_fadeIn = nullptr;
  GameObject* in_weekNumberTxt = nullptr;
  GameObject* in_progressTxt = nullptr;
  GameObject* in_rewardTxt = nullptr;
  GameObject* in_expProgressBar = nullptr;
  GameObject* out_weekNumberTxt = nullptr;
  GameObject* out_progressTxt = nullptr;
  GameObject* out_rewardTxt = nullptr;
  GameObject* out_expProgressBar = nullptr;

  void OpenWeekTaskPanel(int weekNumber, int currentProgress, int totalReqProgress, int reward,
                         bool weekCompleted);
  void OnClick_ClosePanel();

 private:
  kinwell::engine::Routine HideLater(GameObject* look);
};

class ExpGainPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(ExpGainPanel)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  static constexpr double kWeekToLevelPause = 1.2;
  static constexpr double kLevelUpPause = 1.5;
  static constexpr double kDestroyDelay = 0.7;

  GameObject* WeekLevelNameAndGain = nullptr;
  GameObject* expTxt = nullptr;
  GameObject* progressBar = nullptr;
  GameObject* person_calendarImage = nullptr;
  std::string calendarSprite = "icon_calendar";
  std::string personProfileSprite;
  GameObject* weekPassedTxt = nullptr;
  GameObject* levelPassedTxt = nullptr;
  GameObject* buttonOkay = nullptr;
  GameObject* decorCircle = nullptr;
  Animation* weekPassedAnim = nullptr;
  Animation* levelPassedAnim = nullptr;
  Animation* levelGainedAnim = nullptr;
  Animation* buttonOkayAnim = nullptr;

  float expToWeek = 0, expToLevel = 0;
  int32_t currentWeek = 0;
  float currWeekCurrentExp = 0, currentWeekGoal = 0;
  std::vector<int32_t> levelRequirements;
  int32_t currentLevel = 0;
  float currentLevelExp = 0;
  float expFrom = 0, expFull = 0;
  float startDelay = 0;
  float iterationsDelay = 0.045f;
  float oneIterationChange = 0.5f;
  bool useLogs = false;
  float counted = 0;  // the counter shown in expTxt
  bool closing = false;

  void Awake() override;
  void SetValuesAndStart(int32_t expToWeek, int32_t expToLevel, int32_t currentWeek,
                         int32_t currWeekCurrentExp, int32_t currentWeekGoal,
                         const std::vector<int32_t>& levelRequirements, int32_t currentLevel,
                         int32_t currentLevelExp, float startDelay);
  void OnClick_ClosePanel();

  // A ratio above 0.99 shows as a full bar.
  static float BarRatio(float ratio) { return ratio > 0.99f ? 1.f : ratio; }
  // The requirement of `level`; beyond the table the last entry keeps counting.
  float Requirement(int32_t level) const;

 private:
  kinwell::engine::Routine Counting();
  void Logged(const std::string& line) const;
};
