#pragma once
#include "engine/animation.h"
#include "engine/object.h"

// The endorphins bar: the amount as a fill of the cap, drawn at once or animated in steps
// from the values it showed last.
class UI_Endorphins : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Endorphins)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> endorphinsBar;
  kinwell::engine::Ref<kinwell::engine::Animation> foundationPunch;
  float delayBeforeAnimation = 0.8f;
  float iterationsDelay = 0.025f;
  int iterations = 200;
  float oneIterationChange = 0.5f;
  bool usePunchAnimOnTop = false;

  void ManageEndorphinsBar(bool animated);
  void Callable_ManageEndorphinsBar();
  void ManuallySetEndorphinsBarValue();
  void SetProgressBarProgress(float current, float max);
  static float AbsDifference(float a, float b);
  static bool BarHasNotBeenAlreadyFilled(float current, float max);
  static bool BarHasNotBeenAlreadyEmptied(float current, float min);

 private:
  kinwell::engine::Routine AnimateBar();
  void Punch();
  kinwell::engine::RoutineId animation_ = 0;
};
