/*
 * Handles the create card's tap and its placement. A tap plays two cues and passes the request to
 * the main screen, which opens the sub-choice; without a main screen only the cues are played. The
 * other two methods put the holder back at the origin and replay the slide-in, and each does
 * nothing when its reference is unset.
 */
#include "ui/CreateTaskPanel.h"

#include "ui/Cues.h"
#include "ui/UI_Manager.h"

void CreateTaskPanel::OnClick_CreateNewTask() {
  Cues::ButtonClick();
  Cues::ShowActivity();
  if (mainScreen) mainScreen->OnClick_OpenSubchoiceCreateTask();
}

void CreateTaskPanel::SetPanelHolderZeroPosition() {
  if (actualPanelHolder) actualPanelHolder->position = {0, 0};
}

void CreateTaskPanel::InitSpawnAnimation() {
  if (slideInAnimation) slideInAnimation->Restart();
}

KINWELL_CLASS_TABLE(CreateTaskPanel,
                    .Ref("actualPanelHolder", &CreateTaskPanel::actualPanelHolder)
                        .Ref("mainScreen", &CreateTaskPanel::mainScreen)
                        .Ref("slideInAnimation", &CreateTaskPanel::slideInAnimation)
                        .Action("OnClick_CreateNewTask", &CreateTaskPanel::OnClick_CreateNewTask)
                        .Action("SetPanelHolderZeroPosition",
                                &CreateTaskPanel::SetPanelHolderZeroPosition)
                        .Action("InitSpawnAnimation", &CreateTaskPanel::InitSpawnAnimation))
