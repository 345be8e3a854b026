/*
 * Holds the one live manager, which passes the model's change signals to whichever screens are
 * present and runs the refresh that brings saved progress up to date. Awake publishes the instance
 * and runs that refresh; Start then sets up notifications and begins a loop that wakes at each
 * minute of the wall clock. The minute loop, a new day and a reset share small steps for
 * endorphins, tasks and achievements. In these the model is settled first, then the screens are
 * drawn, so changing the order would show old values. Screen references are tested before use,
 * because a screen may not be built yet.
 */
#include "core/AppManager.h"

#include <fmt/format.h>

#include "achievements/AchievementsHelper.h"
#include "achievements/AchievementsManager.h"
#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "engine/runtime.h"
#include "game/GameContext.h"
#include "game/Progress.h"
#include "game/Rewards.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "game/TasksManager.h"
#include "notifications/INotification.h"
#include "notifications/NotificationsManager.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "ui/C_TaskItem.h"
#include "ui/Cues.h"
#include "ui/MultiTaskOpened.h"
#include "ui/RecentHugsManager.h"
#include "ui/Screens.h"
#include "ui/TaskListViewItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_AchievementsManager.h"
#include "ui/UI_Endorphins.h"
#include "ui/UI_Manager.h"
#include "ui/UI_ProfilePage.h"
#include "ui/WeekPanels.h"

using kinwell::engine::Log;

AppManager* AppManager::instance = nullptr;

// Each global is cleared only if it still points here, so a duplicate that goes away late does not
// unhook the live manager. The achievements reporter has no such test of its own: Wire sets it
// together with the signals, so it is cleared with them.
AppManager::~AppManager() {
  if (instance == this) instance = nullptr;
  if (MemoryManager_Core::signals == this) {
    MemoryManager_Core::signals = nullptr;
    AchievementsManager::SetReporter(nullptr);
  }
}

// Overwrites all three globals without asking who held them; InitSingleton makes that check first.
// The achievementsManager reference must already be set, since it is handed over here.
void AppManager::Wire() {
  instance = this;
  MemoryManager_Core::signals = this;
  AchievementsManager::SetReporter(achievementsManager);
}

// Adds the single new item, while TasksListChanged has the whole list updated.
void AppManager::TaskCreated(const TaskToDo& task) {
  if (UI) UI->UpdateTasksListWithNewItem(task);
}

void AppManager::TasksListChanged() {
  if (UI) UI->UpdateTasksList();
}

void AppManager::TaskCompleted(HugPerson person, const std::string& label, int32_t hugs) {
  if (UI) UI->OnAnyTaskCompleted();
  if (recentHugsManager) recentHugsManager->OnTaskCompleted(person, label, hugs);
}

// The profile data needs a live level model, the list and gender need only the UI, so each part is
// guarded apart and one can run without the other.
void AppManager::ProgressRestored() {
  if (auto* level = GameContext::LiveLevel()) level->InitProfilePageData();
  if (UI) {
    UI->UpdateTasksList();
    // An intro still running keeps the restored gender rather than its page's default.
    UI->ShowStoredGender();
  }
}

void AppManager::EndorphinsChanged() {
  if (UI_endorphins) UI_endorphins->Callable_ManageEndorphinsBar();
}

void AppManager::AchievementItemsChanged() {
  if (ui_AchievementsManager) ui_AchievementsManager->CheckAchievementItems();
}

void AppManager::AchievementsUnchecked() {
  if (UI) UI->CheckUncheckedAchievements();
}

void AppManager::ServicesButton(ServicesButtonState state) {
  if (UI_ProfilePage) UI_ProfilePage->SetServicesButtonState(state);
}

void AppManager::ExperiencePopup(const LevelProgress& level, int32_t toWeek, int32_t toLevel) {
  if (!templateHolder) return;
  // The model counts weeks from 0 and the panel gets them from 1: index 0 goes out as week 1.
  // toWeek and toLevel are passed on as they came.
  templateHolder->CreateTaskCompletedPanel(
      toWeek, toLevel, level.currentWeekIndex + 1, level.currentWeekStarsExperience,
      level.currentWeekGoal, level.globalLevelsExperience, level.currentLevel,
      level.currentGlobalExperience, LevelProgress::kPopupDelaySeconds);
}

void AppManager::ProfileValues(const LevelProgress& level) {
  if (!UI_ProfilePage) return;
  UI_ProfilePage->SetValues(
      level.currentLevel, level.currentWeekIndex + 1, level.currentGlobalExperience,
      level.LevelRequirement(level.currentLevel), level.currentWeekStarsExperience,
      level.currentWeekGoal, level.HugTasksCompleted, level.HugTasksFailed, level.WeeksCompleted);
}

void AppManager::Awake() { InitSingleton(); }
void AppManager::Start() {
  InitNotifications();
  StartRoutine(MinuteTicks());
}

kinwell::engine::Routine AppManager::MinuteTicks() {
  for (;;) {
    // To the next whole minute of the wall clock, when the texts' minutes change.
    using kinwell::engine::TimeSpan;
    // At 12:34:50 `into` holds 50 seconds of ticks and the wait is 10 seconds. Exactly on the
    // minute `into` is 0 and the wait is a full 60 seconds, so the loop never waits for zero time.
    // Reading the clock anew on each pass keeps late wake-ups from adding up.
    const int64_t into = kinwell::engine::Now().Ticks() % TimeSpan::kTicksPerMinute;
    co_await kinwell::engine::WaitSeconds{static_cast<double>(TimeSpan::kTicksPerMinute - into) /
                                          TimeSpan::kTicksPerSecond};
    KeepTimesCurrent();
  }
}

void AppManager::KeepTimesCurrent() {
  // During the intro no week runs yet; the intro sets it up.
  if (!MemoryManager_Core::IsFirstLaunchPromo()) {
    // Taken before the overdue check, which may raise it; a different count afterwards is how this
    // pass learns that a task has just failed.
    const int32_t failedBefore = MemoryManager_Core::GetHugTasksFailed();
    MemoryManager_Core::CheckOverdueTasks(/*startUp=*/false);
    // Asked after the overdue check, so tasks whose deadline has passed are dealt with before the
    // level progress is set up for the ended week.
    const bool weekOver = MemoryManager_Core::IsWeekOver();
    if (weekOver)
      game::InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                              MemoryManager_Core::GetCurrentWeekIndex());
    // This runs every minute, so the full redraw and the achievement check are kept for passes
    // where a task failed or the week ended. The time texts below are refreshed either way.
    if (weekOver || MemoryManager_Core::GetHugTasksFailed() != failedBefore) {
      ShowTasksAgain();
      RecheckAchievements();
    }
  }
  // The cards are looked up in the scene on each pass because the manager holds no references to
  // them; without an active scene there is nothing to refresh.
  if (auto* scene = kinwell::engine::ActiveScene()) {
    for (auto* card : scene->FindAll<TaskListViewItem>()) card->RefreshTimeLeft();
    for (auto* card : scene->FindAll<C_TaskItem>()) card->RefreshTimeLeft();
    for (auto* week : scene->FindAll<WeekTaskBox>()) week->RefreshTimeLeft();
  }
  if (multiTaskOpened) multiTaskOpened->RefreshTimeLeft();
}

void AppManager::InitSingleton() {
  // A second manager gives way: its game object is handed to the scene for destruction and Wire is
  // skipped, so the globals stay with the first one.
  if (instance != nullptr && instance != this) {
    if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(gameObject);
  } else {
    Wire();
  }
  InitializeManagerNew();
}

void AppManager::InitializeManagerNew() { RunDailyRefresh(/*signIn=*/true); }

// The old values must be recorded before the calculation replaces them. The calculation also
// reports whether the bar should animate, and the bar is drawn last, when the borders are resolved
// too.
void AppManager::RefreshEndorphins() {
  MemoryManager_Addon_1_Endorphins::RecordEndorphinsOldValues();
  const bool animated =
      MemoryManager_Addon_1_Endorphins::EnterAndCalculateEndorphins_New(game::Curve());
  MemoryManager_Addon_1_Endorphins::OnNewDayStart_ResolveEndorphinBorders();
  if (UI_endorphins) UI_endorphins->ManageEndorphinsBar(animated);
}

void AppManager::ShowTasksAgain() {
  if (UI) UI->UpdateTasksList();
  if (UI) UI->CheckUncheckedAchievements();
}

// The check comes first so that the panel's items are set up from its results.
void AppManager::RecheckAchievements() {
  MemoryManager_Addon_2_Achievements::CheckAchievements();
  if (ui_AchievementsManager) ui_AchievementsManager->InitProcess();
}

// Tasks are updated and the overdue ones handled before the level is set up and the list drawn, so
// the list already shows today's failures. Achievements come last because they are judged on the
// state all earlier steps leave. With signIn false only SetupAchievements is left out.
void AppManager::RunDailyRefresh(bool signIn) {
  RefreshEndorphins();
  MemoryManager_Core::UpdateAllTasks();
  MemoryManager_Core::CheckOverdueTasks();
  MemoryManager_Core::CheckOverdueComplexTasks();
  CheckFirstDifficultyChoiceAndStartDataInitProcess();
  ShowTasksAgain();
  if (signIn && achievementsManager) achievementsManager->SetupAchievements();
  RecheckAchievements();
}

void AppManager::InitNotifications() {
  if (!notificationsManager) return;
  notificationsManager->SetupNotifications();
  // The adapter can be missing even when the manager is there; then only the reward check is
  // skipped and the miss-you series is still configured.
  if (auto* adapter = notificationsManager->Notification) adapter->CheckNotificationReward();
  notificationsManager->ConfigureMissNotifications();
}

void AppManager::NewDayWhileOpen() {
  RefreshEndorphins();
  // A launch checks the row of days after signing in; an open app is signed in already.
  if (auto* games = PlayGamesPlatform(); games && games->IsLocalUserAuthenticated())
    Helper::CheckLogInAchievement();
  KeepTimesCurrent();
  // KeepTimesCurrent checks achievements only when a task failed or the week ended. The endorphins
  // and the log-in row may have changed without either, so they are checked here in any case.
  RecheckAchievements();
}

void AppManager::MoveMissYouSeries() {
  if (notificationsManager) notificationsManager->ConfigureMissNotifications();
}

void AppManager::CheckFirstDifficultyChoiceAndStartDataInitProcess() {
  // The intro path returns before the level progress is set up, which agrees with KeepTimesCurrent
  // leaving the week alone while this flag holds.
  if (MemoryManager_Core::IsFirstLaunchPromo()) {
    if (UI) UI->StartIntroProcess();
    return;
  }
  game::InitLevelProgress(MemoryManager_Core::GetCurrentLevel(),
                          MemoryManager_Core::GetCurrentWeekIndex());
  if (UI) UI->MainButton_MoveIn();
}

// Takes no arguments and is in the action table below, so a completion hook can name it as
// "AppManager.InvokableInitAchievements".
void AppManager::InvokableInitAchievements() {
  Log().Info("InvokableInitAchievements()");
  RecheckAchievements();
}

// The flag also silences the model's FloatingText signal, which the header forwards here. Modal
// messages do not depend on it.
void AppManager::CreateFloatingText(const std::string& text) {
  if (!allowFloatingText) return;
  Screens::ShowFloatingText(text);
}

void AppManager::CreateNotification(const std::string& headerText, const std::string& bodyText,
                                    NotificationType notificationType) {
  Screens::ShowModal(headerText, bodyText, notificationType);
}

void AppManager::NullProgress() {
  // Nothing the reset drops may fire later: the tasks' reminders and failure notices and the
  // old miss-you series are cancelled while their ids are still known.
  TasksManager::CancelLoadedTasksNotifications();
  // Called before the loop reads missIndexes; its own result is not used. Entries of 0 or less are
  // not taken as notification ids.
  MemoryManager_Core::GetMissNotificationsIndexes();
  if (notificationsManager && notificationsManager->Notification)
    for (int32_t id : MemoryManager_Core::missIndexes)
      if (id > 0) notificationsManager->Notification->CancelNotification(id);
  // The `game::` prefix is needed: inside this class the bare name means this method, which would
  // call itself without end. AddEndorphins below needs it for the same reason.
  game::NullProgress();
  // Then the app goes on as a first launch at this time would: the refresh with the intro and a
  // new level model, the channel and a new miss-you series. The next launch signs in, as
  // "IsAuth" now says.
  if (auto* context = GameContext::Current()) context->level.reset();
  RunDailyRefresh(/*signIn=*/false);
  if (notificationsManager) {
    notificationsManager->SetupNotifications();
    notificationsManager->ConfigureMissNotifications();
  }
}

void AppManager::AddEndorphins(float amount) { game::AddEndorphins(amount); }

// These forwards exist as members because the action table binds each name to a member of this
// class, while the sounds themselves belong to Cues.
void AppManager::MakeButtonClickSound() { Cues::ButtonClick(); }
void AppManager::MakeShowBottomViewSound() { Cues::ShowBottomView(); }
void AppManager::MakeHideBottomViewSound() { Cues::HideBottomView(); }
void AppManager::MakeSwitchSound() { Cues::Switch(); }
void AppManager::MakeTaskCreatedSound() { Cues::TaskCreated(); }
void AppManager::MakeTaskCompletedSound() { Cues::TaskCompleted(); }
void AppManager::MakeWeekPassedSound() { Cues::WeekPassed(); }
void AppManager::MakeLevelUpSound() { Cues::LevelUp(); }
void AppManager::MakeEndorphinsDingSound() { Cues::EndorphinsDing(); }
void AppManager::MakeSliderValueChangedSound() { Cues::SliderValueChanged(); }
void AppManager::MakeMTaskItemCompleted() { Cues::MTaskItemCompleted(); }
void AppManager::MakeShowActivitySound() { Cues::ShowActivity(); }
void AppManager::MakeHideActivitySound() { Cues::HideActivity(); }
void AppManager::MakeShowModalSound() { Cues::ShowModal(); }
void AppManager::MakeHideModalSound() { Cues::HideModal(); }
void AppManager::MakeProgressBarLoopSound() { Cues::ProgressBarLoop(); }

// The action takes a plain int, and the cast does not check it, so callers must pass the number of
// an existing NotificationType.
void AppManager::MakeNotificationSound(int notifType) {
  Cues::Notification(static_cast<NotificationType>(notifType));
}

// The quoted names are what layouts and hooks use, so renaming one here means changing them there
// as well; the compiler checks only the member pointers.
KINWELL_CLASS_TABLE(AppManager,
                    .Field("useLogs", &AppManager::useLogs)
                        .Field("allowFloatingText", &AppManager::allowFloatingText)
                        .Ref("notificationsManager", &AppManager::notificationsManager)
                        .Ref("UI", &AppManager::UI)
                        .Ref("UI_endorphins", &AppManager::UI_endorphins)
                        .Ref("ui_AchievementsManager", &AppManager::ui_AchievementsManager)
                        .Ref("achievementsManager", &AppManager::achievementsManager)
                        .Ref("UI_ProfilePage", &AppManager::UI_ProfilePage)
                        .Ref("templateHolder", &AppManager::templateHolder)
                        .Ref("multiTaskOpened", &AppManager::multiTaskOpened)
                        .Ref("recentHugsManager", &AppManager::recentHugsManager)
                        .Action("InvokableInitAchievements", &AppManager::InvokableInitAchievements)
                        .Action("CreateFloatingText", &AppManager::CreateFloatingText)
                        .Action("CreateNotification", &AppManager::CreateNotification)
                        .Action("NullProgress", &AppManager::NullProgress)
                        .Action("AddEndorphins", &AppManager::AddEndorphins)
                        .Action("MakeButtonClickSound", &AppManager::MakeButtonClickSound)
                        .Action("MakeShowBottomViewSound", &AppManager::MakeShowBottomViewSound)
                        .Action("MakeHideBottomViewSound", &AppManager::MakeHideBottomViewSound)
                        .Action("MakeSwitchSound", &AppManager::MakeSwitchSound)
                        .Action("MakeTaskCreatedSound", &AppManager::MakeTaskCreatedSound)
                        .Action("MakeTaskCompletedSound", &AppManager::MakeTaskCompletedSound)
                        .Action("MakeWeekPassedSound", &AppManager::MakeWeekPassedSound)
                        .Action("MakeLevelUpSound", &AppManager::MakeLevelUpSound)
                        .Action("MakeEndorphinsDingSound", &AppManager::MakeEndorphinsDingSound)
                        .Action("MakeSliderValueChangedSound",
                                &AppManager::MakeSliderValueChangedSound)
                        .Action("MakeMTaskItemCompleted", &AppManager::MakeMTaskItemCompleted)
                        .Action("MakeShowActivitySound", &AppManager::MakeShowActivitySound)
                        .Action("MakeHideActivitySound", &AppManager::MakeHideActivitySound)
                        .Action("MakeShowModalSound", &AppManager::MakeShowModalSound)
                        .Action("MakeHideModalSound", &AppManager::MakeHideModalSound)
                        .Action("MakeProgressBarLoopSound", &AppManager::MakeProgressBarLoopSound)
                        .Action("MakeNotificationSound", &AppManager::MakeNotificationSound))
