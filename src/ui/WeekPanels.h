#pragma once
// The week card of the main list, the week panel and the experience popup.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"

class TemplateHolder;
class UI_Manager;
class UI_WeekTask;

class WeekTaskBox : public kinwell::engine::Component {
  KINWELL_COMPONENT(WeekTaskBox)
 public:
  using GameObject = kinwell::engine::GameObject;

  kinwell::engine::Ref<GameObject> progressTxt;
  kinwell::engine::Ref<GameObject> timeLeftTxt;
  kinwell::engine::Ref<GameObject> timeLeft_OnCompletedTxt;
  kinwell::engine::Ref<GameObject> endorphinesRewardTxt;
  kinwell::engine::Ref<GameObject> progressBarImg;
  kinwell::engine::Ref<GameObject> panelCompleted;
  kinwell::engine::Ref<GameObject> openButton;  // the card's tap area
  kinwell::engine::Ref<UI_WeekTask> weekTask;
  // These numbers are a snapshot from the last UpdateData, and they are what a tap sends to the
  // week panel.
  int32_t currentWeekExp = 0;
  int32_t goalWeekExp = 0;
  int32_t currentWeekIndex = 0;
  int32_t endorphinesReward = 0;
  bool weekPassed = false;  // the goal was reached this week (also under a lower goal)
  int32_t updates = 0;      // how often the card was refreshed, for inspection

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
  kinwell::engine::Ref<GameObject> weekTaskpanel_inProgress;
  kinwell::engine::Ref<GameObject> weekTaskpanel_passed;
  kinwell::engine::Ref<Animation> weekTaskInProgress_fadeIn;
  kinwell::engine::Ref<Animation> weekTaskCompleted_fadeIn;
  kinwell::engine::Ref<GameObject> in_weekNumberTxt;
  kinwell::engine::Ref<GameObject> in_progressTxt;
  kinwell::engine::Ref<GameObject> in_rewardTxt;
  kinwell::engine::Ref<GameObject> in_expProgressBar;
  kinwell::engine::Ref<GameObject> out_weekNumberTxt;
  kinwell::engine::Ref<GameObject> out_progressTxt;
  kinwell::engine::Ref<GameObject> out_rewardTxt;
  kinwell::engine::Ref<GameObject> out_expProgressBar;
  kinwell::engine::Ref<UI_Manager> mainScreen;

  void OpenWeekTaskPanel(int weekNumber, int currentProgress, int totalReqProgress, int reward,
                         bool weekCompleted);
  void OnClick_ClosePanel();

 private:
  kinwell::engine::Routine HideLater(kinwell::engine::Ref<GameObject> look);
};

class ExpGainPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(ExpGainPanel)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  // These three are in seconds.
  static constexpr double kWeekToLevelPause = 1.2;
  static constexpr double kLevelUpPause = 1.5;
  static constexpr double kDestroyDelay = 0.7;

  kinwell::engine::Ref<GameObject> WeekLevelNameAndGain;
  kinwell::engine::Ref<GameObject> expTxt;
  kinwell::engine::Ref<GameObject> progressBar;
  kinwell::engine::Ref<GameObject> person_calendarImage;
  std::string calendarSprite = "icon_calendar";
  std::string personProfileSprite;
  // Set by the template holder that shows the popup.
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<GameObject> weekPassedTxt;
  kinwell::engine::Ref<GameObject> levelPassedTxt;
  kinwell::engine::Ref<GameObject> buttonOkay;
  kinwell::engine::Ref<GameObject> decorCircle;
  kinwell::engine::Ref<GameObject> skipArea;  // the popup's own tap area (OnClick_SkipCounting)
  kinwell::engine::Ref<Animation> weekPassedAnim;
  kinwell::engine::Ref<Animation> levelPassedAnim;
  kinwell::engine::Ref<Animation> levelGainedAnim;
  kinwell::engine::Ref<Animation> buttonOkayAnim;

  // What is still to be counted; both run down towards 0.
  float expToWeek = 0, expToLevel = 0;
  int32_t currentWeek = 0;
  float currWeekCurrentExp = 0, currentWeekGoal = 0;
  // Indexed by the level number itself, so entry 0 belongs to level 0.
  std::vector<int32_t> levelRequirements;
  int32_t currentLevel = 0;
  float currentLevelExp = 0;
  // Position and goal of the bar during the week part; the level part uses currentLevelExp and
  // Requirement instead.
  float expFrom = 0, expFull = 0;
  float startDelay = 0;
  // Seconds between steps; with a step of 0.5 the counter gains about 11 points a second.
  float iterationsDelay = 0.045f;
  float oneIterationChange = 0.5f;
  bool useLogs = false;
  float counted = 0;  // the counter shown in expTxt
  // Never set back, because the object is destroyed shortly after the close.
  bool closing = false;

  void Awake() override;
  void SetValuesAndStart(int32_t expToWeek, int32_t expToLevel, int32_t currentWeek,
                         int32_t currWeekCurrentExp, int32_t currentWeekGoal,
                         const std::vector<int32_t>& levelRequirements, int32_t currentLevel,
                         int32_t currentLevelExp, float startDelay);
  void OnClick_ClosePanel();
  // A tap on the popup while it counts: the rest of the count runs at once, step by step as
  // it would have (the same figures, signs and cues), and the okay button shows.
  void OnClick_SkipCounting();

  // A ratio above 0.99 shows as a full bar.
  static float BarRatio(float ratio) { return ratio > 0.99f ? 1.f : ratio; }
  // The requirement of `level`; beyond the table the last entry keeps counting.
  float Requirement(int32_t level) const;

 private:
  // Where the count stands: each stage is what follows one wait of the count.
  enum class Stage {
    WeekStart,
    WeekDelayed,
    WeekLoop,
    WeekStep,
    WeekToLevel,
    LevelStart,
    LevelLoop,
    LevelStep,
    LevelUpDone,
    End,
    Done
  };
  kinwell::engine::Routine Counting();
  // Runs the count up to its next wait and returns that wait in seconds (negative: done).
  double Advance();
  void Logged(const std::string& line) const;
  Stage stage_ = Stage::Done;
  kinwell::engine::RoutineId counting_ = 0;
};
