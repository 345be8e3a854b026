#pragma once
#include <cstdint>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"

class DataBoxes;

// The profile page (statistics, difficulty, avatar, the game-services button) and the main
// screen's upper data line and data boxes.
class UI_ProfilePage : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_ProfilePage)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  enum class ServicesButtonState : int32_t { Connect = 0, Disconnect = 1, Hidden = 2 };

  GameObject* profilePage = nullptr;
  Animation* profilePage_open = nullptr;
  Animation* profilePage_close = nullptr;
  GameObject* changeDifficultyPanel = nullptr;
  Animation* changeDifficultyP_open = nullptr;
  Animation* changeDifficultyP_close = nullptr;

  GameObject* levelTxt = nullptr;
  GameObject* hugTasksCompletedTxt = nullptr;
  GameObject* hugTasksFailedTxt = nullptr;
  GameObject* weeksCompletedTxt = nullptr;
  GameObject* levelCurrExpTxt = nullptr;
  GameObject* levelReqExpTxt = nullptr;
  GameObject* currentDifficulty = nullptr;
  GameObject* currentDifficultyVariable = nullptr;
  GameObject* levelCurrExpBar = nullptr;
  GameObject* star2Img = nullptr;
  GameObject* star3Img = nullptr;
  std::string sprite_star_on = "icon_star";
  std::string sprite_star_off = "icon_star_empty";

  GameObject* upperData_LevelTxt = nullptr;
  GameObject* upperData_ActiveTasksTxt = nullptr;
  GameObject* upperData_ProgressBarTxt = nullptr;
  GameObject* personIconMainPage = nullptr;
  GameObject* personIconProfilePage = nullptr;

  GameObject* diffBoxImg_Easy = nullptr;
  GameObject* diffBoxImg_Medium = nullptr;
  GameObject* diffBoxImg_Hard = nullptr;
  std::string boxSelected = "diff_box_selected";
  std::string boxDeselected = "diff_box_deselected";

  GameObject* connectToServicesBtn = nullptr;
  GameObject* servicesImage = nullptr;
  GameObject* QuitServicesImage = nullptr;

  GameObject* dataBoxObject = nullptr;
  DataBoxes* currentDataBoxes = nullptr;

  int32_t currentChosenDifficulty = 0;
  ServicesButtonState currentBtnState = ServicesButtonState::Connect;
  // Open between OnClick_OpenProfilePage and OnClick_CloseProfilePage: the main button's
  // back look then closes the page.
  bool pageOpen = false;

  void SetValues(int32_t currentLevel, int32_t currentWeek, int32_t levelCurrExp,
                 int32_t levelMaxExp, int32_t weekCurrExp, int32_t weekMaxExp,
                 int32_t hugTasksCompleted, int32_t hugTasksFailed, int32_t weeksCompleted);
  void LittleUIUpdate_UpperData();
  void ManageProfileStarsDifficulty(int32_t currentDiff);
  void SetPersonIconPageIcon();

  void OnClick_OpenProfilePage();
  void OnClick_CloseProfilePage();
  void OnCLick_ChangeDifficulty();
  void OnClick_ChooseDifficulty(int32_t difficulty);
  void ManageChosenDifficulty(int32_t difficulty);
  void OnClick_ConfirmChange();
  void OnClick_CancelDiffChange();
  void OnClick_ChangeIcon();

  void CheckConnectedToServices();
  void SetServicesButtonState(ServicesButtonState newState);
  void OnClick_ServicesBtn();
  void OnClick_ConnectToServices();

 private:
  void BlockClicks();
};
