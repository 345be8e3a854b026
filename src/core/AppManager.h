#pragma once
#include <memory>
#include <string>

#include "engine/object.h"
#include "model/AppSignals.h"
#include "model/Enums.h"
#include "game/LevelProgress.h"

class NotificationsManager;
class UI_Manager;
class UI_ProfilePage;
class UI_Endorphins;
class TemplateHolder;
class MultiTaskOpened;
class UI_AchievementsManager;
class RecentHugsManager;
class AchievementsManager;

// The application manager: the model's AppSignals (what the layers below report, it forwards
// to the screens it references) and the launch's daily refresh. The app's top (the session,
// the web server's minute and visit handling) reaches it through `instance`; the screens
// never do.
class AppManager : public kinwell::engine::Component, public AppSignals {
  KINWELL_COMPONENT(AppManager)
 public:
  ~AppManager() override;

  static AppManager* instance;
  // Makes this the app manager the screens reach and the signals the model calls; the
  // destructor undoes both.
  void Wire();

  void TaskCreated(const TaskToDo& task) override;
  void TasksListChanged() override;
  void TaskCompleted(HugPerson person, const std::string& label, int32_t hugs) override;
  void ProgressRestored() override;
  void EndorphinsChanged() override;
  void AchievementItemsChanged() override;
  void AchievementsUnchecked() override;
  void ServicesButton(ServicesButtonState state) override;
  void ExperiencePopup(const LevelProgress& level, int32_t toWeek, int32_t toLevel) override;
  void ProfileValues(const LevelProgress& level) override;
  void FloatingText(const std::string& text) override { CreateFloatingText(text); }
  bool UseLogs() const override { return useLogs; }

  bool useLogs = true;
  bool allowFloatingText = true;

  // Wired by the layout; any of them may be absent while its screen is not built.
  kinwell::engine::Ref<NotificationsManager> notificationsManager;
  kinwell::engine::Ref<UI_Manager> UI;
  kinwell::engine::Ref<::UI_ProfilePage> UI_ProfilePage;
  kinwell::engine::Ref<UI_Endorphins> UI_endorphins;
  kinwell::engine::Ref<TemplateHolder> templateHolder;
  kinwell::engine::Ref<MultiTaskOpened> multiTaskOpened;
  kinwell::engine::Ref<UI_AchievementsManager> ui_AchievementsManager;
  kinwell::engine::Ref<RecentHugsManager> recentHugsManager;
  kinwell::engine::Ref<AchievementsManager> achievementsManager;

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
  // A new day begun while the app stays open: what a launch on that day would do (the meter's
  // decay and cap, the streak, overdue tasks and the week, achievements), the screens kept.
  void NewDayWhileOpen();
  // The miss-you series from now: the person is here, or has just left.
  void MoveMissYouSeries();
  void CheckFirstDifficultyChoiceAndStartDataInitProcess();
  void InvokableInitAchievements();
  void CreateFloatingText(const std::string& text);
  void CreateNotification(const std::string& headerText, const std::string& bodyText,
                          NotificationType notificationType);
  void NullProgress();
  void AddEndorphins(float amount);

  // The sound cues, for the layout's buttons and for scripts.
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
  kinwell::engine::Routine MinuteTicks();
  // The meter's daily decay and cap, and the bar showing them.
  void RefreshEndorphins();
  // The task list and the unseen-achievements mark drawn again.
  void ShowTasksAgain();
  // Achievements checked, and the panel's items with them.
  void RecheckAchievements();
};
