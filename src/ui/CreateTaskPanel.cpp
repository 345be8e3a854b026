/*
 * Handles the card that invites the user to create a first task: a tap plays two sounds and asks
 * the UI manager for the create choices, while the other methods reset the holder's position and
 * replay the slide-in.
 */
#include "ui/CreateTaskPanel.h"

#include "core/AppManager.h"
#include "ui/UI_Manager.h"

void CreateTaskPanel::OnClick_CreateNewTask() {
  auto* app = AppManager::instance;
  if (!app) return;
  app->MakeButtonClickSound();
  app->MakeShowActivitySound();
  // The sounds have already played by now, so without a UI manager a tap is heard but opens
  // nothing.
  if (app->UI) app->UI->OnClick_OpenSubchoiceCreateTask();
}

void CreateTaskPanel::SetPanelHolderZeroPosition() {
  if (actualPanelHolder) actualPanelHolder->position = {0, 0};
}

void CreateTaskPanel::InitSpawnAnimation() {
  if (slideInAnimation) slideInAnimation->Restart();
}

KINWELL_CLASS_TABLE(CreateTaskPanel,
                    .Ref("actualPanelHolder", &CreateTaskPanel::actualPanelHolder)
                        .Ref("slideInAnimation", &CreateTaskPanel::slideInAnimation)
                        .Action("OnClick_CreateNewTask", &CreateTaskPanel::OnClick_CreateNewTask)
                        .Action("SetPanelHolderZeroPosition",
                                &CreateTaskPanel::SetPanelHolderZeroPosition)
                        .Action("InitSpawnAnimation", &CreateTaskPanel::InitSpawnAnimation))
