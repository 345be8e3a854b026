/*
 * Components here hold references to the nodes they act on and expose handlers that show, animate
 * or remove those nodes. NotificationModalWindow and TextPanel end by destroying their own object,
 * so each is good for one showing. LoadingScreen and UI_PanelsManager stay in place and can be
 * switched back and forth.
 */
#pragma once
// Small self-contained pieces of the interface: the modal message window, the floating
// text, timed removal, the loading screen, the panel switcher and two marker components.
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/Enums.h"

// Call SetUpNotification once to fill and show the window; from then on it runs by itself until
// the close tap.
class NotificationModalWindow : public kinwell::engine::Component {
  KINWELL_COMPONENT(NotificationModalWindow)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> notifHeaderTxt;
  kinwell::engine::Ref<kinwell::engine::GameObject> notifBodyTxt;

  void SetUpNotification(const std::string& header, const std::string& body,
                         NotificationType notificationType);
  // Runs from a timer started by SetUpNotification.
  void Inokable_ShowCloseBtn();
  void OnClick_CloseNotification();

  // Both delays are in seconds: this one counts from SetUpNotification, the next from the close
  // tap.
  static constexpr double kCloseButtonDelay = 0.5;
  static constexpr double kRemoveDelay = 0.7;

 private:
  bool closing_ = false;  // a second tap on close does nothing
};

// Setting the text also starts the countdown to removal, so a panel whose text is never set stays.
class TextPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(TextPanel)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> signText;
  // Either animation may be left empty; SetText checks both before restarting them.
  kinwell::engine::Ref<kinwell::engine::Animation> animFade;
  kinwell::engine::Ref<kinwell::engine::Animation> animMove;

  void SetText(const std::string& txt);
  // Seconds from SetText to the removal of the object.
  static constexpr float kLifetime = 3.f;
};

// Does nothing until StartDestroying is called, so it can be added to an object in advance.
class DestroyIt : public kinwell::engine::Component {
  KINWELL_COMPONENT(DestroyIt)
 public:
  void StartDestroying(float timeToDestroy);
};

// Visible as soon as it awakes, so some other code has to hide it once loading is done.
class LoadingScreen : public kinwell::engine::Component {
  KINWELL_COMPONENT(LoadingScreen)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> loadingScreenPanel;
  kinwell::engine::Ref<kinwell::engine::Animation> loadingScreen_slideOut;

  void Awake() override;
  void SetLoadingState(bool state);
  void SetLoadingTrue();
  void SetLoadingFalse();
};

// Keeps no record of which panel is open: the visibility of the nodes is the only state. Opening
// one panel hides no other, so panels can lie on top of each other.
class UI_PanelsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_PanelsManager)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> introductionPanel_1;
  kinwell::engine::Ref<kinwell::engine::GameObject> introductionPanel_2;
  kinwell::engine::Ref<kinwell::engine::GameObject> profilePage;
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementsSlidingPanel;
  kinwell::engine::Ref<kinwell::engine::GameObject> subChoiceCreateTask;
  kinwell::engine::Ref<kinwell::engine::GameObject> creatingTaskPanel;
  kinwell::engine::Ref<kinwell::engine::GameObject> creatingMultyTaskPanel;
  kinwell::engine::Ref<kinwell::engine::GameObject> creatingMultyTaskAddPeronPanel;
  // The two confirmations, for a simple and a complex task; accepting one also closes the panels
  // that led to it.
  kinwell::engine::Ref<kinwell::engine::GameObject> taskCreated;
  kinwell::engine::Ref<kinwell::engine::GameObject> multyTaskCreated;

  void OnClick_CloseHint_1();
  void OnClick_CloseHint_2();
  void OnClick_ProfileOpen();
  void OnClick_ProfileClose();
  void OnClick_AchievementsOpen();
  void OnClick_AchievementsClose();
  void OnClick_subChoiceCreateTask_Open();
  void OnClick_subChoiceCreateTask_Close();
  void OnClick_ChoiceSimpleTask_Open();
  void OnClick_ChoiceSimpleTask_Close();
  void OnClick_ChoiceMultyTask_Open();
  void OnClick_ChoiceMultyTask_Close();
  void OnClick_CreateTask();
  void OnClick_TaskCreated_PressedOkay();
  void OnClick_CreateMultyTask();
  void OnClick_MultyTaskCreated_PressedOkay();
  void OnClick_MTaskAddPerson();
  void OnClick_AddPerson_Okay();
  void OnClick_AddPerson_Cancel();
};

// Markers: they only tag objects of the layout.
class LevelUpPanel : public kinwell::engine::Component {
  KINWELL_COMPONENT(LevelUpPanel)
};
class DisplayedSubTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(DisplayedSubTask)
};
