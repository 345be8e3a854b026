/*
 * Drives pop-up windows, short-lived text signs, the loading screen and the showing and hiding of
 * the app's panels. The windows and signs remove themselves: they start their animations and queue
 * a delayed call that destroys their own node. The loading screen and UI_PanelsManager only switch
 * nodes on and off and keep no record of what is open, so each handler names every panel it
 * affects.
 */
#include "ui/Panels.h"

#include "engine/runtime.h"
#include "engine/widgets.h"
#include "ui/Cues.h"

using kinwell::engine::Animations;
using kinwell::engine::GameObject;

namespace {
using kinwell::engine::SetText;
using kinwell::engine::Show;
// Destroys the whole node with everything on it, not just the calling component. Without an active
// scene nothing happens.
void DestroyOwn(GameObject* obj) {
  if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(obj);
}
}  // namespace

// The type is accepted but changes neither the look nor the sound of the window.
void NotificationModalWindow::SetUpNotification(const std::string& header, const std::string& body,
                                                NotificationType type) {
  // A refusal interrupts what a screen reader is saying; a message waits its turn.
  gameObject->live = type == NotificationType::Error ? "assertive" : "polite";
  SetText(notifHeaderTxt, header);
  SetText(notifBodyTxt, body);
  // Animations are looked up by name together with this window's node, so other windows with the
  // same animation names are not restarted.
  Animations::Restart("notification_show", gameObject);
  Animations::Restart("notification_open_background", gameObject);
  // The close button pops in later than the text, after kCloseButtonDelay.
  Invoke([this] { Inokable_ShowCloseBtn(); }, kCloseButtonDelay);
}

void NotificationModalWindow::Inokable_ShowCloseBtn() {
  Animations::Restart("closeBtn_popIn", gameObject);
}

// Only this window's pieces move: another window open over or under it stays as it is.
void NotificationModalWindow::OnClick_CloseNotification() {
  // A second tap during the hide animation would restart it and queue another removal. The flag is
  // not reset, since the window is on its way out.
  if (closing_) return;
  closing_ = true;
  Animations::PlayForward("notification_hide", gameObject);
  // The background has no closing animation of its own; its opening one runs in reverse.
  Animations::PlayBackwards("notification_open_background", gameObject);
  Cues::ButtonClick();
  // Removal is delayed because destroying the node now would cut off the animations just started.
  Invoke([this] { DestroyOwn(gameObject); }, kRemoveDelay);
}

// Inside this member a plain SetText would mean the member itself, so the call for the label needs
// the leading colons. Each call also starts a removal timer of kLifetime; a later call changes the
// text but does not extend the sign's life, as the first timer still runs.
void TextPanel::SetText(const std::string& txt) {
  ::SetText(signText, txt);
  if (animFade) animFade->Restart();
  if (animMove) animMove->Restart();
  // The node takes ownership of the new component and hands back a base pointer. The cast is valid
  // because the object was created as a DestroyIt in the same statement.
  auto* remover = static_cast<DestroyIt*>(gameObject->AddComponent(std::make_unique<DestroyIt>()));
  remover->awoken = true;
  remover->StartDestroying(kLifetime);
}

// The delay counts from this call, not from the creation of the component.
void DestroyIt::StartDestroying(float timeToDestroy) {
  Invoke([this] { DestroyOwn(gameObject); }, timeToDestroy);
}

// The screen covers the app as soon as it awakes, so something has to call SetLoadingFalse once
// loading is done.
void LoadingScreen::Awake() { SetLoadingState(true); }
void LoadingScreen::SetLoadingState(bool state) { Show(loadingScreenPanel, state); }
// This and the next method offer the two states as actions that take no argument.
void LoadingScreen::SetLoadingTrue() { SetLoadingState(true); }
void LoadingScreen::SetLoadingFalse() { SetLoadingState(false); }

// The two hints form a chain: closing the first opens the second, and closing the second ends it.
void UI_PanelsManager::OnClick_CloseHint_1() {
  Show(introductionPanel_1, false);
  Show(introductionPanel_2, true);
}
void UI_PanelsManager::OnClick_CloseHint_2() { Show(introductionPanel_2, false); }
void UI_PanelsManager::OnClick_ProfileOpen() { Show(profilePage, true); }
void UI_PanelsManager::OnClick_ProfileClose() { Show(profilePage, false); }
void UI_PanelsManager::OnClick_AchievementsOpen() { Show(achievementsSlidingPanel, true); }
void UI_PanelsManager::OnClick_AchievementsClose() { Show(achievementsSlidingPanel, false); }
// The choice between task kinds stays shown while a creation panel is open over it, as opening
// that panel does not hide it.
void UI_PanelsManager::OnClick_subChoiceCreateTask_Open() { Show(subChoiceCreateTask, true); }
void UI_PanelsManager::OnClick_subChoiceCreateTask_Close() { Show(subChoiceCreateTask, false); }
void UI_PanelsManager::OnClick_ChoiceSimpleTask_Open() { Show(creatingTaskPanel, true); }
void UI_PanelsManager::OnClick_ChoiceSimpleTask_Close() { Show(creatingTaskPanel, false); }
void UI_PanelsManager::OnClick_ChoiceMultyTask_Open() { Show(creatingMultyTaskPanel, true); }
void UI_PanelsManager::OnClick_ChoiceMultyTask_Close() { Show(creatingMultyTaskPanel, false); }
// Shows the confirmation only; no task is made here, and the creation panel stays on until Okay is
// pressed.
void UI_PanelsManager::OnClick_CreateTask() { Show(taskCreated, true); }
// Closes the confirmation, the creation panel and the choice together, because all three may still
// be on at this point. Leaving one out would strand the user on it.
void UI_PanelsManager::OnClick_TaskCreated_PressedOkay() {
  Show(taskCreated, false);
  Show(creatingTaskPanel, false);
  Show(subChoiceCreateTask, false);
}
void UI_PanelsManager::OnClick_CreateMultyTask() { Show(multyTaskCreated, true); }
// The same unwinding for the task with several people, with its own confirmation and creation
// panel but the shared choice.
void UI_PanelsManager::OnClick_MultyTaskCreated_PressedOkay() {
  Show(multyTaskCreated, false);
  Show(creatingMultyTaskPanel, false);
  Show(subChoiceCreateTask, false);
}
void UI_PanelsManager::OnClick_MTaskAddPerson() { Show(creatingMultyTaskAddPeronPanel, true); }
// Okay and Cancel both just hide the panel; the difference between them is not kept here.
void UI_PanelsManager::OnClick_AddPerson_Okay() { Show(creatingMultyTaskAddPeronPanel, false); }
void UI_PanelsManager::OnClick_AddPerson_Cancel() { Show(creatingMultyTaskAddPeronPanel, false); }

// The strings in these tables name members and actions, so renaming a method means checking its
// entry here as well.
KINWELL_CLASS_TABLE(NotificationModalWindow,
                    .Ref("notifHeaderTxt", &NotificationModalWindow::notifHeaderTxt)
                        .Ref("notifBodyTxt", &NotificationModalWindow::notifBodyTxt)
                        .Action("SetUpNotification", &NotificationModalWindow::SetUpNotification)
                        .Action("Inokable_ShowCloseBtn",
                                &NotificationModalWindow::Inokable_ShowCloseBtn)
                        .Action("OnClick_CloseNotification",
                                &NotificationModalWindow::OnClick_CloseNotification))
KINWELL_CLASS_TABLE(TextPanel, .Ref("signText", &TextPanel::signText)
                                   .Ref("animFade", &TextPanel::animFade)
                                   .Ref("animMove", &TextPanel::animMove)
                                   .Action("SetText", &TextPanel::SetText))
KINWELL_CLASS_TABLE(DestroyIt, .Action("StartDestroying", &DestroyIt::StartDestroying))
KINWELL_CLASS_TABLE(LoadingScreen,
                    .Ref("loadingScreenPanel", &LoadingScreen::loadingScreenPanel)
                        .Ref("loadingScreen_slideOut", &LoadingScreen::loadingScreen_slideOut)
                        .Action("SetLoadingState", &LoadingScreen::SetLoadingState)
                        .Action("SetLoadingTrue", &LoadingScreen::SetLoadingTrue)
                        .Action("SetLoadingFalse", &LoadingScreen::SetLoadingFalse))
KINWELL_CLASS_TABLE(
    UI_PanelsManager,
    .Ref("introductionPanel_1", &UI_PanelsManager::introductionPanel_1)
        .Ref("introductionPanel_2", &UI_PanelsManager::introductionPanel_2)
        .Ref("profilePage", &UI_PanelsManager::profilePage)
        .Ref("achievementsSlidingPanel", &UI_PanelsManager::achievementsSlidingPanel)
        .Ref("subChoiceCreateTask", &UI_PanelsManager::subChoiceCreateTask)
        .Ref("creatingTaskPanel", &UI_PanelsManager::creatingTaskPanel)
        .Ref("creatingMultyTaskPanel", &UI_PanelsManager::creatingMultyTaskPanel)
        .Ref("creatingMultyTaskAddPeronPanel", &UI_PanelsManager::creatingMultyTaskAddPeronPanel)
        .Ref("taskCreated", &UI_PanelsManager::taskCreated)
        .Ref("multyTaskCreated", &UI_PanelsManager::multyTaskCreated)
        .Action("OnClick_CloseHint_1", &UI_PanelsManager::OnClick_CloseHint_1)
        .Action("OnClick_CloseHint_2", &UI_PanelsManager::OnClick_CloseHint_2)
        .Action("OnClick_ProfileOpen", &UI_PanelsManager::OnClick_ProfileOpen)
        .Action("OnClick_ProfileClose", &UI_PanelsManager::OnClick_ProfileClose)
        .Action("OnClick_AchievementsOpen", &UI_PanelsManager::OnClick_AchievementsOpen)
        .Action("OnClick_AchievementsClose", &UI_PanelsManager::OnClick_AchievementsClose)
        .Action("OnClick_subChoiceCreateTask_Open",
                &UI_PanelsManager::OnClick_subChoiceCreateTask_Open)
        .Action("OnClick_subChoiceCreateTask_Close",
                &UI_PanelsManager::OnClick_subChoiceCreateTask_Close)
        .Action("OnClick_ChoiceSimpleTask_Open", &UI_PanelsManager::OnClick_ChoiceSimpleTask_Open)
        .Action("OnClick_ChoiceSimpleTask_Close", &UI_PanelsManager::OnClick_ChoiceSimpleTask_Close)
        .Action("OnClick_ChoiceMultyTask_Open", &UI_PanelsManager::OnClick_ChoiceMultyTask_Open)
        .Action("OnClick_ChoiceMultyTask_Close", &UI_PanelsManager::OnClick_ChoiceMultyTask_Close)
        .Action("OnClick_CreateTask", &UI_PanelsManager::OnClick_CreateTask)
        .Action("OnClick_TaskCreated_PressedOkay",
                &UI_PanelsManager::OnClick_TaskCreated_PressedOkay)
        .Action("OnClick_CreateMultyTask", &UI_PanelsManager::OnClick_CreateMultyTask)
        .Action("OnClick_MultyTaskCreated_PressedOkay",
                &UI_PanelsManager::OnClick_MultyTaskCreated_PressedOkay)
        .Action("OnClick_MTaskAddPerson", &UI_PanelsManager::OnClick_MTaskAddPerson)
        .Action("OnClick_AddPerson_Okay", &UI_PanelsManager::OnClick_AddPerson_Okay)
        .Action("OnClick_AddPerson_Cancel", &UI_PanelsManager::OnClick_AddPerson_Cancel))
KINWELL_CLASS_TABLE(LevelUpPanel)
KINWELL_CLASS_TABLE(DisplayedSubTask)
