/*
 * Declares a component whose public members fall into three groups: references to the nodes it
 * draws on, the shared task record with its times, and the numbers that drive the progress bar.
 * UpdateTaskUI is the way in for a record, RefreshTimeLeft for the passing of time and
 * OnClick_AddProgress for the player. Two private methods return engine routines, one taking a
 * current and a target progress, the other for shrinking.
 */
#pragma once
// The card of one simple hug task on the main list.
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "engine/time.h"
#include "model/ClassCollection.h"

// Forward declarations are enough for the references below; code that calls into these classes
// needs their own headers.
class TemplateHolder;
class UI_Manager;
class UI_UndoBar;

class TaskListViewItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(TaskListViewItem)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;
  using DateTime = kinwell::engine::DateTime;
  using TimeSpan = kinwell::engine::TimeSpan;

  kinwell::engine::Ref<GameObject> defaultTaskName;
  kinwell::engine::Ref<GameObject> customTaskName;
  kinwell::engine::Ref<GameObject> txtPersonToHug;
  kinwell::engine::Ref<GameObject> txtTaskProgress;
  kinwell::engine::Ref<GameObject> txtPersonNameLabel;
  kinwell::engine::Ref<GameObject> timeLeftTxt;
  kinwell::engine::Ref<GameObject> progressBar;
  kinwell::engine::Ref<GameObject> personIcon;
  kinwell::engine::Ref<GameObject> addProgressButton;  // the hug control
  kinwell::engine::Ref<Animation> swipeOutPanel;
  kinwell::engine::Ref<Animation> shrinkPanel;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<UI_UndoBar> undoBar;

  // The record shared with the store's list; the card changes it in place.
  std::shared_ptr<TaskToDo> assignedTask;
  DateTime startTime, endTime;
  // A stored span does not shrink by itself, so it is only as fresh as the last count from now.
  TimeSpan timeLeft;
  // Floats, so that a value can lie between two whole hugs.
  float currentProgress = 0;
  float totalReqProgress = 0;
  float shreddedCurrProg = 0;
  // The two const members leave the card without a copy assignment.
  const float iterationsAdding = 0.075f;
  const float iterationsDelay = 0.0055f;
  float delayBetweenAnimations = 1.8f;
  float delayBeforeDestruction = 0.4f;
  bool completed = false;

  void UpdateTaskUI(const TaskToDo& task);
  // The time left, counted again from now (the app's minute tick).
  void RefreshTimeLeft();
  // The list hands over the loaded record itself.
  void UpdateTaskUI(std::shared_ptr<TaskToDo> task);
  void OnClick_AddProgress();
  void ManageName(const TaskToDo& task);
  // The overloads need arguments of one kind: a call with an int and a float is ambiguous and will
  // not compile.
  void SetProgressBarValues(int currentHugs, int totalHugs);
  void SetProgressBarValues(float currentHugs, float totalHugs);
  void UpdateProgress();
  void UpdateProgressTxtOnly();
  void StartShrinkProcess();

  // The time texts are static, so they work from their arguments and need no card.
  static std::string ProperTimeDisplayDaysHours(TimeSpan timeLeft, bool showFull);
  static std::string ProperTimeDisplay(TimeSpan timeLeft);
  static std::string ProperPercentDisplay(TimeSpan timeLeft, TimeSpan totalTime);

  float BarFill() const;

 private:
  kinwell::engine::Routine ProgressChanger(float currentPr, float newTargetProgress);
  kinwell::engine::Routine ShrinkRoutine();
  kinwell::engine::RoutineId barRoutine_ = 0;
};
