/*
 * Draws the current endorphins as a share of the old cap, either at once or as a delayed ramp that
 * begins at the old amount. Both ways end in SetProgressBarProgress, which also plays the cue and
 * the punch when an armed ramp reaches the top. The ramp arms that flag itself and records new old
 * values as its last step, after the loop.
 */
#include "ui/UI_Endorphins.h"

#include <cmath>

#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "ui/Cues.h"

using Endorphins = MemoryManager_Addon_1_Endorphins;

void UI_Endorphins::ManageEndorphinsBar(bool animated) {
  if (animated) Callable_ManageEndorphinsBar();
  else ManuallySetEndorphinsBarValue();
}

void UI_Endorphins::Callable_ManageEndorphinsBar() {
  // One animation per bar: the one running stops where it is, its old values unrecorded.
  StopRoutine(animation_);
  animation_ = StartRoutine(AnimateBar());
}

void UI_Endorphins::ManuallySetEndorphinsBarValue() {
  SetProgressBarProgress(Endorphins::GetCurrentEndorphinsAmount(),
                         Endorphins::GetOldEndorphinsCap());
}

void UI_Endorphins::SetProgressBarProgress(float current, float max) {
  float fraction = current / max;
  // Snaps to full above 0.99, since the ramp may stop up to one step short: 99.5 of 100 gives
  // 0.995 and is drawn as 1.
  if (fraction > 0.99f) fraction = 1;
  if (fraction >= 1 && usePunchAnimOnTop) {
    // Cleared before the cue, so that later draws at full stay silent until a ramp arms it again.
    usePunchAnimOnTop = false;
    Cues::EndorphinsDing();
    Punch();
  }
  if (endorphinsBar && endorphinsBar->image) endorphinsBar->image->fill = fraction;
}

float UI_Endorphins::AbsDifference(float a, float b) { return std::fabs(a - b); }

bool UI_Endorphins::BarHasNotBeenAlreadyFilled(float current, float max) {
  return !(current / max > 0.99f);
}

bool UI_Endorphins::BarHasNotBeenAlreadyEmptied(float current, float min) {
  return !(current / min < 0.01f);
}

void UI_Endorphins::Punch() {
  if (foundationPunch) foundationPunch->Restart();
}

kinwell::engine::Routine UI_Endorphins::AnimateBar() {
  // A stopped ramp may have left this armed; a draw during the delay must not ding.
  usePunchAnimOnTop = false;
  co_await kinwell::engine::WaitSeconds{delayBeforeAnimation};
  // Read after the delay, so that a change made while waiting is still part of the ramp.
  const float goal = Endorphins::GetCurrentEndorphinsAmount();
  const float start = Endorphins::GetOldEndorphinsAmount();
  const float cap = Endorphins::GetOldEndorphinsCap();
  // The direction sets only the sign and the size stays: with 0.5, going from 60 to 40 gives -0.5.
  oneIterationChange =
      goal - start < 0 ? -std::fabs(oneIterationChange) : std::fabs(oneIterationChange);
  // Only a rise that begins below the top may ding.
  usePunchAnimOnTop = start != goal && oneIterationChange > 0 && start / cap <= 0.99f;
  Punch();
  float shown = start;
  SetProgressBarProgress(shown, cap);
  // Ends within one step of the goal, so it cannot swing past it and back: from 10 to 12 by 0.5 it
  // draws 10, 10.5, 11 and 11.5.
  while (AbsDifference(shown, goal) > std::fabs(oneIterationChange)) {
    shown += oneIterationChange;
    SetProgressBarProgress(shown, cap);
    co_await kinwell::engine::WaitSeconds{iterationsDelay};
  }
  Endorphins::OnEndorphinsBarAnimationEnd_RecordNewOldValues();
}

KINWELL_CLASS_TABLE(UI_Endorphins,
                    .Field("delayBeforeAnimation", &UI_Endorphins::delayBeforeAnimation)
                        .Field("iterationsDelay", &UI_Endorphins::iterationsDelay)
                        .Field("iterations", &UI_Endorphins::iterations)
                        .Field("oneIterationChange", &UI_Endorphins::oneIterationChange)
                        .Field("usePunchAnimOnTop", &UI_Endorphins::usePunchAnimOnTop)
                        .Ref("endorphinsBar", &UI_Endorphins::endorphinsBar)
                        .Ref("foundationPunch", &UI_Endorphins::foundationPunch)
                        .Action("ManageEndorphinsBar", &UI_Endorphins::ManageEndorphinsBar)
                        .Action("Callable_ManageEndorphinsBar",
                                &UI_Endorphins::Callable_ManageEndorphinsBar)
                        .Action("ManuallySetEndorphinsBarValue",
                                &UI_Endorphins::ManuallySetEndorphinsBarValue)
                        .Action("SetProgressBarProgress", &UI_Endorphins::SetProgressBarProgress))
