#pragma once
// The recent-hugs panel of the creation screen: the largest simple task completed for the
// selected person, and a suggestion of one or two hugs more.
#include <cstdint>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/Enums.h"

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

  GameObject* OpenRecentHugsButton = nullptr;
  GameObject* RecentHugsPanel = nullptr;
  GameObject* recentHugsPBlockingPanel = nullptr;
  GameObject* HugPersonTxt = nullptr;
  GameObject* NameLabelTxt = nullptr;
  GameObject* LastHugsTxt = nullptr;
  GameObject* HugPersonAvatar = nullptr;
  GameObject* SuggestedToMakeHugsTxt = nullptr;
  Animation* recentHugsButton_open = nullptr;
  Animation* recentHugsButton_close = nullptr;
  Animation* recentHugsP_open = nullptr;
  Animation* recentHugsP_close = nullptr;
  UI_CreateTask* createTask = nullptr;

  void CheckSelectedPerson(HugPerson selectedHugPerson, const std::string& personLabel,
                           const std::string& assignedAvatarSprite);
  void OnCreateTaskPanelClosed();
  void OnCreateTaskPanelOpened();
  void OnTaskCompleted(HugPerson selectedHugPerson, const std::string& personLabel,
                       int32_t hugsCompleted);
  void OnClick_OpenRecentHugsPanel();
  void OnClick_CloseRecentHugsPanel();
};
