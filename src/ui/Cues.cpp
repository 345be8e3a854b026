/*
 * Maps each app event to a named sound and sends it through Play to the current runtime's sound
 * player. With no runtime or no player the call does nothing, so callers need no check of their
 * own.
 */
#include "ui/Cues.h"

#include "engine/runtime.h"

namespace Cues {
namespace {
void Play(const char* cue) {
  if (auto* rt = kinwell::engine::Runtime::TryCurrent(); rt && rt->sound) rt->sound->Play(cue);
}
}  // namespace

// The strings are what the player receives, and some differ from the function's name, as Switch
// plays DrawingSwitch. Renaming a function must leave its string as it is.
void ButtonClick() { Play("ButtonSimpleClick"); }
void ShowBottomView() { Play("ShowBottomView"); }
void HideBottomView() { Play("HideBottomView"); }
void Switch() { Play("DrawingSwitch"); }
void TaskCreated() { Play("OnTaskCreated"); }
void TaskCompleted() { Play("OnTaskCompleted"); }
void WeekPassed() { Play("OnWeekTaskCompleted"); }
void LevelUp() { Play("OnNewLevelReached"); }
void EndorphinsDing() { Play("EndorphinsBarDing"); }
void SliderValueChanged() { Play("SliderValueChanged"); }
void MTaskItemCompleted() { Play("MTaskHugItemCompleted"); }
void ShowActivity() { Play("ShowActivity"); }
void HideActivity() { Play("HideActivity"); }
void ShowModal() { Play("ShowModal"); }
void HideModal() { Play("HideModal"); }
void ProgressBarLoop() { Play("ProgressBarLoop"); }

void Notification(NotificationType type) {
  if (type == NotificationType::Info) Play("Notification_Info");
  else if (type == NotificationType::Error) Play("Notification_Error");
}

}  // namespace Cues
