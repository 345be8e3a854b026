/*
 * Shows the highest hug count recorded for a person and label, and turns it into a suggested goal
 * for the creation screen's amount slider. CheckSelectedPerson reads the counts that
 * OnTaskCompleted writes. lastWasSelected holds whether the person checked last had a count, so
 * the button animates on a change and not on each selection. activeRecentHugsP tracks the panel
 * behind that button, which is hidden with a delay through hide_ so its closing animation can be
 * seen.
 */
#include "ui/RecentHugsManager.h"

#include <algorithm>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/TaskUiWidgets.h"
#include "ui/UI_CreateTask.h"

void RecentHugsManager::CheckSelectedPerson(HugPerson selectedHugPerson,
                                            const std::string& personLabel,
                                            const std::string& assignedAvatarSprite) {
  const int32_t old = MM::GetRecentHugs(selectedHugPerson, personLabel);
  // Two people with counts in a row restart nothing; going from one with a count to one without
  // plays the close animation.
  if (old > 0 && !lastWasSelected) taskui::Restart(recentHugsButton_open);
  else if (old <= 0 && lastWasSelected) taskui::Restart(recentHugsButton_close);
  lastWasSelected = old > 0;
  UI_CreateTask* screen = createTask;
  // Without a recorded count there is nothing to beat, so the slider gets its default maximum and
  // the panel texts keep their previous content.
  if (old <= 0) {
    if (screen) screen->InitAmountsSlider_Data(UI_CreateTask::CONST_defaultHugsAmountSliderMaximum);
    return;
  }
  taskui::SetText(HugPersonTxt, ToString(selectedHugPerson));
  taskui::SetText(NameLabelTxt, personLabel);
  taskui::SetText(LastHugsTxt, std::to_string(old));
  taskui::SetSprite(HugPersonAvatar, assignedAvatarSprite);
  // The goal lies just above the record, but the person's limit caps it: a record of 4 draws
  // between 5 and 6, and a limit of 5 makes that 5.
  const int32_t suggested = std::min(
      kinwell::engine::Runtime::Current().random->Range(old + 1, old + 2), hugsLimitForPerson);
  taskui::SetText(SuggestedToMakeHugsTxt, std::to_string(suggested));
  if (screen) screen->InitAmountsSlider_Data(suggested);
}

void RecentHugsManager::OnCreateTaskPanelClosed() {
  // Clearing the flag makes the next person with a count play the open animation again.
  if (lastWasSelected) taskui::Restart(recentHugsButton_close);
  lastWasSelected = false;
}

void RecentHugsManager::OnCreateTaskPanelOpened() { taskui::Restart(recentHugsButton_open); }

void RecentHugsManager::OnTaskCompleted(HugPerson selectedHugPerson, const std::string& personLabel,
                                        int32_t hugsCompleted) {
  // The record can only rise here: with 5 stored, finishing 3 hugs changes nothing and finishing 8
  // stores 8.
  if (MM::GetRecentHugs(selectedHugPerson, personLabel) < hugsCompleted)
    MM::SetRecentHugs(selectedHugPerson, personLabel, hugsCompleted);
}

void RecentHugsManager::OnClick_OpenRecentHugsPanel() {
  if (activeRecentHugsP) return;
  activeRecentHugsP = true;
  // Reopened while its close still runs: the panel comes in again and stays.
  const bool wasClosing = hide_.Cancel(*this);
  taskui::Show(RecentHugsPanel, true);
  // While a close is pending the blocking panel is still active, so its state alone would skip the
  // opening animation; wasClosing covers that case.
  if (recentHugsPBlockingPanel && (!recentHugsPBlockingPanel->active || wasClosing)) {
    taskui::Show(recentHugsPBlockingPanel, true);
    taskui::Restart(recentHugsP_open);
  }
}

void RecentHugsManager::OnClick_CloseRecentHugsPanel() {
  if (!activeRecentHugsP) return;
  // Cleared at once rather than after the delay, so a click on open during the closing animation
  // gets past the guard there and can cancel the pending hide.
  activeRecentHugsP = false;
  taskui::Restart(recentHugsP_close);
  hide_.Schedule(
      *this,
      [this] {
        taskui::Show(recentHugsPBlockingPanel, false);
        taskui::Show(RecentHugsPanel, false);
      },
      kPanelHideDelay);
}

KINWELL_CLASS_TABLE(
    RecentHugsManager,
    .Field("lastWasSelected", &RecentHugsManager::lastWasSelected)
        .Field("activeRecentHugsP", &RecentHugsManager::activeRecentHugsP)
        .Field("hugsLimitForPerson", &RecentHugsManager::hugsLimitForPerson)
        .Ref("OpenRecentHugsButton", &RecentHugsManager::OpenRecentHugsButton)
        .Ref("RecentHugsPanel", &RecentHugsManager::RecentHugsPanel)
        .Ref("recentHugsPBlockingPanel", &RecentHugsManager::recentHugsPBlockingPanel)
        .Ref("HugPersonTxt", &RecentHugsManager::HugPersonTxt)
        .Ref("NameLabelTxt", &RecentHugsManager::NameLabelTxt)
        .Ref("LastHugsTxt", &RecentHugsManager::LastHugsTxt)
        .Ref("HugPersonAvatar", &RecentHugsManager::HugPersonAvatar)
        .Ref("SuggestedToMakeHugsTxt", &RecentHugsManager::SuggestedToMakeHugsTxt)
        .Ref("recentHugsButton_open", &RecentHugsManager::recentHugsButton_open)
        .Ref("recentHugsButton_close", &RecentHugsManager::recentHugsButton_close)
        .Ref("recentHugsP_open", &RecentHugsManager::recentHugsP_open)
        .Ref("recentHugsP_close", &RecentHugsManager::recentHugsP_close)
        .Ref("createTask", &RecentHugsManager::createTask)
        .Action("OnCreateTaskPanelClosed", &RecentHugsManager::OnCreateTaskPanelClosed)
        .Action("OnCreateTaskPanelOpened", &RecentHugsManager::OnCreateTaskPanelOpened)
        .Action("OnClick_OpenRecentHugsPanel", &RecentHugsManager::OnClick_OpenRecentHugsPanel)
        .Action("OnClick_CloseRecentHugsPanel", &RecentHugsManager::OnClick_CloseRecentHugsPanel))
