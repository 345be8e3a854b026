#pragma once
// The app's sound cues, played on the engine's sound player (silent when no runtime runs).
#include "model/Enums.h"

namespace Cues {

void ButtonClick();
void ShowBottomView();
void HideBottomView();
void Switch();
void TaskCreated();
void TaskCompleted();
void WeekPassed();
void LevelUp();
void EndorphinsDing();
void SliderValueChanged();
void MTaskItemCompleted();
void ShowActivity();
void HideActivity();
void ShowModal();
void HideModal();
void ProgressBarLoop();
// The cue of a modal message's kind; none for the other kinds.
void Notification(NotificationType type);

}  // namespace Cues
