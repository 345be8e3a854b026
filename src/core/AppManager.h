#pragma once
#include <memory>
#include <string>

#include "engine/object.h"
#include "model/Enums.h"
#include "progression/LevelProgress.h"

class NotificationsManager;
class TasksManager;
class UI_Manager;
class UI_ProfilePage;
class UI_Endorphins;
class TemplateHolder;
class UI_CreateTask;
class UI_CreateCTask;
class UI_CTask_AddSubTask;
class MultiTaskOpened;
class IconChoiceManager;
class UI_WeekTask;
class IntroIconChoice;
class UI_AchievementsManager;
class UI_NameTask;
class RecentHugsManager;
class EndorphinsCurve;
class UI_Fetcher;
class AchievementsManager;
class LoadingScreen;

// The application manager: runs the daily refresh at launch and offers the shared
// floating text, modal message and sound cues. Reached through `instance`.
class AppManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(AppManager)
 public:
  ~AppManager() override;

  static AppManager* instance;

  bool useLogs = true;
  bool allowFloatingText = true;
  std::unique_ptr<LevelProgress> levelProgress;

  // Wired by the layout; any of them may be absent while its screen is not built.
  NotificationsManager* notificationsManager = nullptr;
  TasksManager* tasksManager = nullptr;
  UI_Manager* UI = nullptr;
  ::UI_ProfilePage* UI_ProfilePage = nullptr;
  UI_Endorphins* UI_endorphins = nullptr;
  TemplateHolder* templateHolder = nullptr;
  UI_CreateTask* ui_CreateTask = nullptr;
  UI_CreateCTask* ui_CreateCTask = nullptr;
  UI_CTask_AddSubTask* ui_CTask_AddSubTask = nullptr;
  MultiTaskOpened* multiTaskOpened = nullptr;
  IconChoiceManager* iconChoiceManager = nullptr;
  UI_WeekTask* ui_WeekTask = nullptr;
  IntroIconChoice* introIconChoice = nullptr;
  UI_AchievementsManager* ui_AchievementsManager = nullptr;
  UI_NameTask* ui_NameTask = nullptr;
  RecentHugsManager* recentHugsManager = nullptr;
  EndorphinsCurve* endorphinsCurve = nullptr;
  UI_Fetcher* ui_Fetcher = nullptr;
  AchievementsManager* achievementsManager = nullptr;
  LoadingScreen* loadingScreen = nullptr;

  void Awake() override;  // InitSingleton
  void Start() override;  // InitNotifications

  void InitSingleton();
  void InitializeManagerNew();
  // The daily refresh of a launch; a reset runs it again without signing in.
  void RunDailyRefresh(bool signIn);
  void InitNotifications();
  // Each minute while the app is open: time texts are counted again, and a deadline or week
  // end that has passed gets the launch's rules at once (the task fails, the week closes).
  void KeepTimesCurrent();
  void CheckFirstDifficultyChoiceAndStartDataInitProcess();
  void InvokableInitAchievements();
  void CreateFloatingText(const std::string& text);
  void CreateNotification(const std::string& headerText, const std::string& bodyText,
                          NotificationType notificationType);
  void NullProgress();
  void AddEndorphins(float amount);

  void MakeButtonClickSound();
  void MakeShowBottomViewSound();
  void MakeHideBottomViewSound();
  void MakeSwitchSound();
  void MakeTaskCreatedSound();
  void MakeTaskCompletedSound();
  void MakeWeekPassedSound();
  void MakeLevelUpSound();
  void MakeEndorphinsDingSound();
  void MakeSliderValueChangedSound();
  void MakeMTaskItemCompleted();
  void MakeShowActivitySound();
  void MakeHideActivitySound();
  void MakeShowModalSound();
  void MakeHideModalSound();
  void MakeProgressBarLoopSound();
  void MakeNotificationSound(int notifType);

 private:
  void PlayCue(const char* cue);
  kinwell::engine::Routine MinuteTicks();
};
