#pragma once
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "engine/time.h"
#include "model/ClassCollection.h"

// The complex task card of the main list: the hugs summed over the sub-tasks, the time left
// and a bar. A tap opens the task (MultiTaskOpened).
class MultiTaskOpened;
class UI_Manager;

class C_TaskItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(C_TaskItem)
 public:
  using Node = kinwell::engine::GameObject;

  // The record the list took from the store; the opened task changes its sub-tasks in place.
  std::shared_ptr<ComplexTask> currentComplexTask;
  kinwell::engine::DateTime startTime, endTime;
  kinwell::engine::TimeSpan totalTaskTime;
  float totalReqProgress = 0;
  float currentProgress = 0, shreddedCurrProg = 0;
  float iterationsAdding = 0.075f, iterationsDelay = 0.0055f;
  float delayBetweenAnimations = 1.8f, delayBeforeDestruction = 0.4f;

  kinwell::engine::Ref<Node> defaultTaskName;
  kinwell::engine::Ref<Node> customTaskName;
  kinwell::engine::Ref<Node> timeRemaining;
  kinwell::engine::Ref<Node> progress;
  kinwell::engine::Ref<Node> progressBar;
  kinwell::engine::Ref<kinwell::engine::Animation> swipeOutPanel;
  kinwell::engine::Ref<kinwell::engine::Animation> shrinkPanel;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<MultiTaskOpened> multiTaskOpened;

  void UpdateTaskUI(const std::shared_ptr<ComplexTask>& task);
  void OnChange_UpdateTaskUI(const std::shared_ptr<ComplexTask>& task);
  void OnClick_OpenComplexTask();
  void StartShrinkProcess();
  void SetProgress(int currentHugs, float totalHugs);
  // The days and hours left, counted again from now (the app's minute tick).
  void RefreshTimeLeft();
  // "{days}d {hours}h": days to the task's last day and the hours left of today, as the
  // opened task shows them.
  static std::string TimeLeftText(const ComplexTask& task);

  static std::string ProperTimeDisplay(kinwell::engine::TimeSpan timeLeft);
  static float CalculateTotalHugs(const ComplexTask& cc);
  static float CalculateCurrentHugs(const ComplexTask& cc);

 private:
  void FillNameAndTime(const std::shared_ptr<ComplexTask>& task);
  kinwell::engine::Routine ProgressChanger(float currentPr, float newTargetProgress);
  kinwell::engine::Routine ShrinkRoutine();
  bool shrinking_ = false;
};
