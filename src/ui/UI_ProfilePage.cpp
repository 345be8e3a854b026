/*
 * Fills in the profile page and the header above the task list, and runs the difficulty panel and
 * the services button. Level figures come in through SetValues, while the difficulty is read from
 * the live level progress, which can be absent. A difficulty change is a small dialogue: opening
 * the panel loads the current value, choosing only remembers a new one, and confirming stores it
 * and sets the week up again, with diffAnswered_ letting one answer through per opening. The
 * services button keeps its state in currentBtnState, set from a stored preference when the page
 * opens, and a tap acts on that state. Animations and tap blocking go through the main screen, and
 * missing links are mostly skipped quietly.
 */
#include "ui/UI_ProfilePage.h"

#include <string>

#include <fmt/format.h>

#include "achievements/AchievementsHelper.h"
#include "achievements/AchievementsManager.h"
#include "engine/runtime.h"
#include "engine/widgets.h"
#include "model/MemoryManager_Core.h"
#include "game/GameContext.h"
#include "game/Progress.h"
#include "ui/DataBoxes.h"
#include "ui/IntroIconChoice.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Manager.h"

namespace {
using kinwell::engine::GameObject;
using kinwell::engine::Log;

using kinwell::engine::Restart;
using kinwell::engine::SetFill;
using kinwell::engine::SetSprite;
using kinwell::engine::SetText;
// Null when there is no live level, so callers test the result before using it.
LevelProgress* Progress() { return GameContext::LiveLevel(); }
void PressedAnimation(UI_Manager* ui) {
  if (ui) ui->PlayMainButtonPressedAnimation();
}
// The pointer is borrowed from the manager; it is null when there is no manager or the manager
// holds no platform object.
IPlatformAchievement* Platform(AchievementsManager* am) {
  return am ? am->Achievement.get() : nullptr;
}
const char* StateName(UI_ProfilePage::ServicesButtonState s) {
  switch (s) {
    case UI_ProfilePage::ServicesButtonState::Connect:
      return "Connect";
    case UI_ProfilePage::ServicesButtonState::Disconnect:
      return "Disconnect";
    case UI_ProfilePage::ServicesButtonState::Hidden:
      return "Hidden";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new state is added without a name here.
  return "Unknown";
}
// Simple and complex tasks are kept in separate lists and counted together: 3 simple and 2 complex
// tasks show as 5.
int32_t ActiveTasks() {
  return static_cast<int32_t>(MemoryManager_Core::tasks.size() +
                              MemoryManager_Core::complexTasks.size());
}
}  // namespace

// Holds taps for at least kInputBlockSeconds, so a second tap can't land while a panel starts to
// move. Does nothing without a main screen.
void UI_ProfilePage::BlockClicks() { BlockInput(mainScreen); }

// The second, fifth and sixth arguments are unnamed because nothing here shows them. The stars
// don't come from the arguments either but from the live level, so they stay as they were when
// there is none.
void UI_ProfilePage::SetValues(int32_t currentLevel, int32_t, int32_t levelCurrExp,
                               int32_t levelMaxExp, int32_t, int32_t, int32_t hugTasksCompleted,
                               int32_t hugTasksFailed, int32_t weeksCompleted) {
  SetText(levelTxt, std::to_string(currentLevel));
  SetText(upperData_LevelTxt, std::to_string(currentLevel));
  SetText(hugTasksCompletedTxt, std::to_string(hugTasksCompleted));
  SetText(hugTasksFailedTxt, std::to_string(hugTasksFailed));
  SetText(weeksCompletedTxt, std::to_string(weeksCompleted));
  SetText(levelCurrExpTxt, std::to_string(levelCurrExp));
  SetText(levelReqExpTxt, std::to_string(levelMaxExp));
  // Requirements start at 100; a 0 would be stored data gone wrong, shown as an empty bar.
  const float fill =
      levelMaxExp != 0 ? static_cast<float>(levelCurrExp) / static_cast<float>(levelMaxExp) : 0.f;
  // Both bars take the same fraction: 50 of 200 gives 0.25. The casts matter, since integer
  // division would give 0 until the level is full.
  SetFill(levelCurrExpBar, fill);
  SetFill(upperData_ProgressBarTxt, fill);
  if (auto* lp = Progress())
    ManageProfileStarsDifficulty(static_cast<int32_t>(lp->currentDifficulty));
  SetText(upperData_ActiveTasksTxt, std::to_string(ActiveTasks()));
  SetPersonIconPageIcon();
}

// Refreshes just the active task count and the data boxes, without needing the level figures
// SetValues takes.
void UI_ProfilePage::LittleUIUpdate_UpperData() {
  SetText(upperData_ActiveTasksTxt, std::to_string(ActiveTasks()));
  // The boxes live in a list row that a rebuild replaces: look again when the remembered one
  // has gone.
  auto* scene = kinwell::engine::Runtime::Current().scene;
  if (scene) {
    bool alive = false;
    DataBoxes* first = nullptr;
    for (auto* b : scene->FindAll<DataBoxes>()) {
      // A box on its way out can still be found by the search; counting it as alive would keep the
      // reference on a row about to vanish.
      if (b->gameObject && b->gameObject->markedForDestroy) continue;
      if (!first) first = b;
      if (b == currentDataBoxes) alive = true;
    }
    // The remembered box stays as long as it is among the live ones, even if another comes first.
    // Otherwise the first live box takes over, or null if there is none, and dataBoxObject moves
    // with it so the two always match.
    if (!alive) {
      currentDataBoxes = first;
      dataBoxObject = first ? first->gameObject : nullptr;
    }
  }
  if (!currentDataBoxes) return;
  if (auto* lp = Progress()) currentDataBoxes->Show(lp->HugTasksCompleted, lp->WeeksCompleted);
  else currentDataBoxes->Show();
}

// Switches the second and third stars only: 1 turns both off, 2 lights the second, 3 lights both.
// Any other value leaves the stars alone, but the text below is still set from it.
void UI_ProfilePage::ManageProfileStarsDifficulty(int32_t currentDiff) {
  switch (currentDiff) {
    case 3:
      SetSprite(star2Img, sprite_star_on);
      SetSprite(star3Img, sprite_star_on);
      break;
    case 2:
      SetSprite(star2Img, sprite_star_on);
      SetSprite(star3Img, sprite_star_off);
      break;
    case 1:
      SetSprite(star2Img, sprite_star_off);
      SetSprite(star3Img, sprite_star_off);
      break;
    default:
      break;
  }
  SetText(currentDifficulty, LevelProgress::TurnDifficultyToString(currentDiff));
}

// Looks the icon up by its saved id, so a new choice must be saved before this is called. With no
// holder or no matching icon, both images keep what they show.
void UI_ProfilePage::SetPersonIconPageIcon() {
  TemplateHolder* holder = templates;
  if (!holder) return;
  auto icon = holder->GetProperPersonSpriteById(MemoryManager_Core::GetSavedPersonIconId());
  if (!icon) return;
  SetSprite(personIconMainPage, icon->sprite);
  SetSprite(personIconProfilePage, icon->sprite);
}

void UI_ProfilePage::OnClick_OpenProfilePage() {
  pageOpen = true;
  BlockClicks();
  if (auto* ui = mainScreen.get()) ui->MainButton_ToBackState();
  Restart(profilePage_open);
  PressedAnimation(mainScreen);
  // The preference may have changed since the page was last open, so the services button is worked
  // out again each time.
  CheckConnectedToServices();
}

void UI_ProfilePage::OnClick_CloseProfilePage() {
  pageOpen = false;
  BlockClicks();
  if (auto* ui = mainScreen.get()) ui->MainButton_ToMainState();
  Restart(profilePage_close);
  PressedAnimation(mainScreen);
}

void UI_ProfilePage::OnCLick_ChangeDifficulty() {
  // Arms the panel for one answer; without this reset, confirm and cancel would both return at
  // once after the first use.
  diffAnswered_ = false;
  auto* lp = Progress();
  // Starting from the difficulty in force means that confirming without choosing changes nothing.
  // The saved value stands in when there is no live level.
  currentChosenDifficulty = lp ? static_cast<int32_t>(lp->currentDifficulty)
                               : MemoryManager_Core::GetCurrentDifficultyInt();
  ManageChosenDifficulty(currentChosenDifficulty);
  BlockClicks();
  Restart(changeDifficultyP_open);
}

// Only remembers and draws the choice; nothing is stored until OnClick_ConfirmChange. Buttons
// should pass 1 to 3, the values ManageChosenDifficulty can draw.
void UI_ProfilePage::OnClick_ChooseDifficulty(int32_t difficulty) {
  ManageChosenDifficulty(difficulty);
  currentChosenDifficulty = difficulty;
}

// Sets all three boxes on each call, so exactly one is selected: 2 shows "Medium mode", selects
// the middle box and clears the others. A value outside 1 to 3 returns before anything is touched.
void UI_ProfilePage::ManageChosenDifficulty(int32_t difficulty) {
  const char* name = nullptr;
  switch (difficulty) {
    case 1:
      name = "Easy mode";
      break;
    case 2:
      name = "Medium mode";
      break;
    case 3:
      name = "Hard mode";
      break;
    default:
      return;
  }
  SetText(currentDifficultyVariable, name);
  SetSprite(diffBoxImg_Easy, difficulty == 1 ? boxSelected : boxDeselected);
  SetSprite(diffBoxImg_Medium, difficulty == 2 ? boxSelected : boxDeselected);
  SetSprite(diffBoxImg_Hard, difficulty == 3 ? boxSelected : boxDeselected);
}

// The abandoned choice needs no undoing, because the next opening loads the current difficulty
// again. The shared flag also stops a confirm that follows a cancel.
void UI_ProfilePage::OnClick_CancelDiffChange() {
  if (diffAnswered_) return;
  diffAnswered_ = true;
  BlockClicks();
  Restart(changeDifficultyP_close);
  PressedAnimation(mainScreen);
}

void UI_ProfilePage::OnClick_ConfirmChange() {
  // Once per opening of the panel: a second confirm resets no week a second time.
  if (diffAnswered_) return;
  diffAnswered_ = true;
  ManageProfileStarsDifficulty(currentChosenDifficulty);
  Restart(changeDifficultyP_close);
  auto* lp = Progress();
  // With the same difficulty, or no live level, the panel just closes and the week is left alone.
  if (lp && currentChosenDifficulty != static_cast<int32_t>(lp->currentDifficulty)) {
    // Must come before the new difficulty is set, so that the week is remembered while the old one
    // is still in force.
    lp->RememberWeekPassed();
    game::SetCurrentDifficulty(static_cast<ChosenDifficulty>(currentChosenDifficulty));
    // A week not yet passed starts over under the new goal; a passed one keeps its stars,
    // stays passed and is not paid again when the new goal is reached.
    const bool passed = lp->IsWeekPassed();
    if (!passed) {
      // The live count and the stored one are cleared together; clearing just one would leave them
      // disagreeing.
      lp->currentWeekStarsExperience = 0;
      MemoryManager_Core::SetCurrentWeekStarsExperience(0);
      if (auto* ui = mainScreen.get()) ui->UpdateTasksList();
    }
    // Runs for passed and unpassed weeks alike, after the difficulty is set and any stars are
    // cleared, so the setup starts from the new values.
    lp->InitNewWeekSetups(false, false);
    // The week card shows the new goal (a rebuilt list drew its card with the old one).
    if (auto* ui = mainScreen.get()) ui->UpdateWeekTaskPanelOnTheFly();
  }
  PressedAnimation(mainScreen);
}

void UI_ProfilePage::OnClick_ChangeIcon() {
  IntroIconChoice* chooser = avatarChooser;
  if (!chooser) {
    Log().Warning("OnClick_ChangeIcon(): no avatar chooser on the screen");
    return;
  }
  chooser->OpenIconChoicePanel(false);
}

// Reads the stored sign-in flag rather than asking the platform. 1 gives Disconnect; 0, a missing
// entry or anything else gives Connect. Hidden is never chosen here.
void UI_ProfilePage::CheckConnectedToServices() {
  TemplateHolder* holder = templates;
  if (holder) SetSprite(servicesImage, holder->GoogleServices);
  const int auth = kinwell::engine::Prefs().GetInt(Helper::strIsAuth, 0);
  SetServicesButtonState(auth == 1 ? ServicesButtonState::Disconnect
                                   : ServicesButtonState::Connect);
}

// The state is recorded as well as drawn, because OnClick_ServicesBtn decides by currentBtnState.
// Connect and Disconnect both show the button and differ only in QuitServicesImage.
void UI_ProfilePage::SetServicesButtonState(ServicesButtonState newState) {
  Log().Info(fmt::format("SetServicesButtonState(), new button state: [{0}]", StateName(newState)));
  currentBtnState = newState;
  switch (newState) {
    case ServicesButtonState::Connect:
      if (connectToServicesBtn) connectToServicesBtn->SetActive(true);
      if (QuitServicesImage) QuitServicesImage->SetActive(false);
      break;
    case ServicesButtonState::Disconnect:
      if (connectToServicesBtn) connectToServicesBtn->SetActive(true);
      if (QuitServicesImage) QuitServicesImage->SetActive(true);
      break;
    case ServicesButtonState::Hidden:
      if (connectToServicesBtn) connectToServicesBtn->SetActive(false);
      break;
  }
}

// Asks the platform to connect or disconnect but doesn't change the state itself; the button looks
// the same until SetServicesButtonState runs again. Without a platform object the tap is only
// logged.
void UI_ProfilePage::OnClick_ServicesBtn() {
  Log().Info(
      fmt::format("OnClick_ServicesBtn(), currentBtnState: [{0}]", StateName(currentBtnState)));
  auto* platform = Platform(achievementsManager);
  switch (currentBtnState) {
    case ServicesButtonState::Connect:
      if (platform) platform->ConnectManually();
      break;
    case ServicesButtonState::Disconnect:
      if (platform) platform->Disconnect();
      break;
    case ServicesButtonState::Hidden:
      Log().Error("Error! Services button should be hidden!");
      break;
  }
}

// Connects whatever currentBtnState says, unlike OnClick_ServicesBtn.
void UI_ProfilePage::OnClick_ConnectToServices() {
  if (auto* platform = Platform(achievementsManager)) platform->ConnectManually();
}

// Ties string names to members. The strings are separate from the C++ names, so renaming a member
// doesn't rename its entry, and the odd spelling of OnCLick_ChangeDifficulty is part of its key.
// SetValues, BlockClicks and diffAnswered_ have no entry.
KINWELL_CLASS_TABLE(
    UI_ProfilePage,
    .Field("currentChosenDifficulty", &UI_ProfilePage::currentChosenDifficulty)
        .Field("currentBtnState", &UI_ProfilePage::currentBtnState)
        .Ref("templates", &UI_ProfilePage::templates)
        .Ref("mainScreen", &UI_ProfilePage::mainScreen)
        .Ref("avatarChooser", &UI_ProfilePage::avatarChooser)
        .Ref("achievementsManager", &UI_ProfilePage::achievementsManager)
        .Field("pageOpen", &UI_ProfilePage::pageOpen)
        .Field("sprite_star_on", &UI_ProfilePage::sprite_star_on)
        .Field("sprite_star_off", &UI_ProfilePage::sprite_star_off)
        .Field("boxSelected", &UI_ProfilePage::boxSelected)
        .Field("boxDeselected", &UI_ProfilePage::boxDeselected)
        .Ref("profilePage", &UI_ProfilePage::profilePage)
        .Ref("profilePage_open", &UI_ProfilePage::profilePage_open)
        .Ref("profilePage_close", &UI_ProfilePage::profilePage_close)
        .Ref("changeDifficultyPanel", &UI_ProfilePage::changeDifficultyPanel)
        .Ref("changeDifficultyP_open", &UI_ProfilePage::changeDifficultyP_open)
        .Ref("changeDifficultyP_close", &UI_ProfilePage::changeDifficultyP_close)
        .Ref("levelTxt", &UI_ProfilePage::levelTxt)
        .Ref("hugTasksCompletedTxt", &UI_ProfilePage::hugTasksCompletedTxt)
        .Ref("hugTasksFailedTxt", &UI_ProfilePage::hugTasksFailedTxt)
        .Ref("weeksCompletedTxt", &UI_ProfilePage::weeksCompletedTxt)
        .Ref("levelCurrExpTxt", &UI_ProfilePage::levelCurrExpTxt)
        .Ref("levelReqExpTxt", &UI_ProfilePage::levelReqExpTxt)
        .Ref("currentDifficulty", &UI_ProfilePage::currentDifficulty)
        .Ref("currentDifficultyVariable", &UI_ProfilePage::currentDifficultyVariable)
        .Ref("levelCurrExpBar", &UI_ProfilePage::levelCurrExpBar)
        .Ref("star2Img", &UI_ProfilePage::star2Img)
        .Ref("star3Img", &UI_ProfilePage::star3Img)
        .Ref("upperData_LevelTxt", &UI_ProfilePage::upperData_LevelTxt)
        .Ref("upperData_ActiveTasksTxt", &UI_ProfilePage::upperData_ActiveTasksTxt)
        .Ref("upperData_ProgressBarTxt", &UI_ProfilePage::upperData_ProgressBarTxt)
        .Ref("personIconMainPage", &UI_ProfilePage::personIconMainPage)
        .Ref("personIconProfilePage", &UI_ProfilePage::personIconProfilePage)
        .Ref("diffBoxImg_Easy", &UI_ProfilePage::diffBoxImg_Easy)
        .Ref("diffBoxImg_Medium", &UI_ProfilePage::diffBoxImg_Medium)
        .Ref("diffBoxImg_Hard", &UI_ProfilePage::diffBoxImg_Hard)
        .Ref("connectToServicesBtn", &UI_ProfilePage::connectToServicesBtn)
        .Ref("servicesImage", &UI_ProfilePage::servicesImage)
        .Ref("QuitServicesImage", &UI_ProfilePage::QuitServicesImage)
        .Ref("dataBoxObject", &UI_ProfilePage::dataBoxObject)
        .Ref("currentDataBoxes", &UI_ProfilePage::currentDataBoxes)
        .Action("LittleUIUpdate_UpperData", &UI_ProfilePage::LittleUIUpdate_UpperData)
        .Action("ManageProfileStarsDifficulty", &UI_ProfilePage::ManageProfileStarsDifficulty)
        .Action("SetPersonIconPageIcon", &UI_ProfilePage::SetPersonIconPageIcon)
        .Action("OnClick_OpenProfilePage", &UI_ProfilePage::OnClick_OpenProfilePage)
        .Action("OnClick_CloseProfilePage", &UI_ProfilePage::OnClick_CloseProfilePage)
        .Action("OnCLick_ChangeDifficulty", &UI_ProfilePage::OnCLick_ChangeDifficulty)
        .Action("OnClick_ChooseDifficulty", &UI_ProfilePage::OnClick_ChooseDifficulty)
        .Action("ManageChosenDifficulty", &UI_ProfilePage::ManageChosenDifficulty)
        .Action("OnClick_ConfirmChange", &UI_ProfilePage::OnClick_ConfirmChange)
        .Action("OnClick_CancelDiffChange", &UI_ProfilePage::OnClick_CancelDiffChange)
        .Action("OnClick_ChangeIcon", &UI_ProfilePage::OnClick_ChangeIcon)
        .Action("CheckConnectedToServices", &UI_ProfilePage::CheckConnectedToServices)
        .Action("SetServicesButtonState", &UI_ProfilePage::SetServicesButtonState)
        .Action("OnClick_ServicesBtn", &UI_ProfilePage::OnClick_ServicesBtn)
        .Action("OnClick_ConnectToServices", &UI_ProfilePage::OnClick_ConnectToServices))
