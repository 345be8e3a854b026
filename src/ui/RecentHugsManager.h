/*
 * Keeps the state and widget references of a panel that button handlers open and close, while
 * other entry points take in the selected person, the creation panel's opening and closing, and
 * completed tasks. The flags and the waiting hide live in the component, so they carry over from
 * one event to the next.
 */
#pragma once
// The recent-hugs panel of the creation screen: the largest simple task completed for the
// selected person, and a suggestion of one or two hugs more.
#include <cstdint>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/Enums.h"
#include "ui/TaskUiWidgets.h"

// A forward declaration is enough because this header names the type only inside a Ref; code that
// uses members of createTask needs the full definition.
class UI_CreateTask;

class RecentHugsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(RecentHugsManager)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  static constexpr double kPanelHideDelay = 0.45;

  bool lastWasSelected = false;
  bool activeRecentHugsP = false;
  int32_t hugsLimitForPerson = 20;

  kinwell::engine::Ref<GameObject> OpenRecentHugsButton;
  kinwell::engine::Ref<GameObject> RecentHugsPanel;
  kinwell::engine::Ref<GameObject> recentHugsPBlockingPanel;
  kinwell::engine::Ref<GameObject> HugPersonTxt;
  kinwell::engine::Ref<GameObject> NameLabelTxt;
  kinwell::engine::Ref<GameObject> LastHugsTxt;
  kinwell::engine::Ref<GameObject> HugPersonAvatar;
  kinwell::engine::Ref<GameObject> SuggestedToMakeHugsTxt;
  kinwell::engine::Ref<Animation> recentHugsButton_open;
  kinwell::engine::Ref<Animation> recentHugsButton_close;
  kinwell::engine::Ref<Animation> recentHugsP_open;
  kinwell::engine::Ref<Animation> recentHugsP_close;
  kinwell::engine::Ref<UI_CreateTask> createTask;

  void CheckSelectedPerson(HugPerson selectedHugPerson, const std::string& personLabel,
                           const std::string& assignedAvatarSprite);
  void OnCreateTaskPanelClosed();
  void OnCreateTaskPanelOpened();
  void OnTaskCompleted(HugPerson selectedHugPerson, const std::string& personLabel,
                       int32_t hugsCompleted);
  void OnClick_OpenRecentHugsPanel();
  void OnClick_CloseRecentHugsPanel();

 private:
  // Holds at most one waiting hide, since scheduling another cancels the one before. Opening the
  // panel has to cancel it too, or the earlier close would hide the reopened panel.
  taskui::PendingHide hide_;
};
