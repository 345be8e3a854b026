/*
 * Declares the state and entry points of a component that drives a profile page, a difficulty
 * panel on it, a services button and the main screen's summary line. Its public members are mostly
 * links to scene objects and animations, next to the sprite names used on them. Between calls it
 * remembers the chosen difficulty, the services button's state, whether the page is open and
 * whether the difficulty question was answered. The OnClick methods take the taps, while SetValues
 * and the smaller update methods are called with or without new figures.
 */
#pragma once
#include <cstdint>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/AppSignals.h"

// Forward declarations are enough here because these five types appear only as Ref arguments; a
// source file that uses their members needs their full headers.
class DataBoxes;
class TemplateHolder;
class UI_Manager;
class IntroIconChoice;
class AchievementsManager;

// The profile page (statistics, difficulty, avatar, the game-services button) and the main
// screen's upper data line and data boxes.
class UI_ProfilePage : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_ProfilePage)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  using ServicesButtonState = ::ServicesButtonState;

  // The page and the difficulty panel each come as one object with a pair of animations, one for
  // opening and one for closing.
  kinwell::engine::Ref<GameObject> profilePage;
  kinwell::engine::Ref<Animation> profilePage_open;
  kinwell::engine::Ref<Animation> profilePage_close;
  kinwell::engine::Ref<GameObject> changeDifficultyPanel;
  kinwell::engine::Ref<Animation> changeDifficultyP_open;
  kinwell::engine::Ref<Animation> changeDifficultyP_close;

  kinwell::engine::Ref<GameObject> levelTxt;
  kinwell::engine::Ref<GameObject> hugTasksCompletedTxt;
  kinwell::engine::Ref<GameObject> hugTasksFailedTxt;
  kinwell::engine::Ref<GameObject> weeksCompletedTxt;
  kinwell::engine::Ref<GameObject> levelCurrExpTxt;
  kinwell::engine::Ref<GameObject> levelReqExpTxt;
  kinwell::engine::Ref<GameObject> currentDifficulty;
  kinwell::engine::Ref<GameObject> currentDifficultyVariable;
  kinwell::engine::Ref<GameObject> levelCurrExpBar;
  // No field exists for a first star: the class holds just the second and third, and both share
  // the two sprite names below.
  kinwell::engine::Ref<GameObject> star2Img;
  kinwell::engine::Ref<GameObject> star3Img;
  std::string sprite_star_on = "icon_star";
  std::string sprite_star_off = "icon_star_empty";

  kinwell::engine::Ref<GameObject> upperData_LevelTxt;
  kinwell::engine::Ref<GameObject> upperData_ActiveTasksTxt;
  kinwell::engine::Ref<GameObject> upperData_ProgressBarTxt;
  kinwell::engine::Ref<GameObject> personIconMainPage;
  kinwell::engine::Ref<GameObject> personIconProfilePage;

  // One image per difficulty, with a single pair of sprite names shared by the three.
  kinwell::engine::Ref<GameObject> diffBoxImg_Easy;
  kinwell::engine::Ref<GameObject> diffBoxImg_Medium;
  kinwell::engine::Ref<GameObject> diffBoxImg_Hard;
  std::string boxSelected = "diff_box_selected";
  std::string boxDeselected = "diff_box_deselected";

  kinwell::engine::Ref<GameObject> connectToServicesBtn;
  kinwell::engine::Ref<GameObject> servicesImage;
  kinwell::engine::Ref<GameObject> QuitServicesImage;

  kinwell::engine::Ref<GameObject> dataBoxObject;
  kinwell::engine::Ref<DataBoxes> currentDataBoxes;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<IntroIconChoice> avatarChooser;
  kinwell::engine::Ref<AchievementsManager> achievementsManager;

  // Both values are starting defaults, not the result of a query: 0 and Connect hold until a
  // method of the page changes them.
  int32_t currentChosenDifficulty = 0;
  ServicesButtonState currentBtnState = ServicesButtonState::Connect;
  // Open between OnClick_OpenProfilePage and OnClick_CloseProfilePage: the main button's
  // back look then closes the page.
  bool pageOpen = false;

  // Nine int32_t parameters in a row, so swapped arguments still compile. The order is level and
  // week, then the level's experience before its maximum, the week's experience before its
  // maximum, and last the three totals.
  void SetValues(int32_t currentLevel, int32_t currentWeek, int32_t levelCurrExp,
                 int32_t levelMaxExp, int32_t weekCurrExp, int32_t weekMaxExp,
                 int32_t hugTasksCompleted, int32_t hugTasksFailed, int32_t weeksCompleted);
  void LittleUIUpdate_UpperData();
  void ManageProfileStarsDifficulty(int32_t currentDiff);
  void SetPersonIconPageIcon();

  void OnClick_OpenProfilePage();
  void OnClick_CloseProfilePage();
  void OnCLick_ChangeDifficulty();
  // The difficulty travels as a plain int32_t here and in ManageChosenDifficulty, so the type
  // itself does not limit its range.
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
  bool diffAnswered_ = false;  // confirmed or cancelled since the panel opened
  void BlockClicks();
};
