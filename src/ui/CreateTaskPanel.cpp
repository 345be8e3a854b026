#include "ui/CreateTaskPanel.h"

void CreateTaskPanel::SetPanelHolderZeroPosition() {
  if (spawnAnimation) spawnAnimation->Rewind();
  if (panelHolder) panelHolder->position = {0, 0};
}

void CreateTaskPanel::InitSpawnAnimation() {
  if (spawnAnimation) spawnAnimation->Restart();
}

KINWELL_REGISTER_CLASS(CreateTaskPanel,
    .Ref("panelHolder", &CreateTaskPanel::panelHolder)
    .Ref("spawnAnimation", &CreateTaskPanel::spawnAnimation)
    .Action("SetPanelHolderZeroPosition", &CreateTaskPanel::SetPanelHolderZeroPosition)
    .Action("InitSpawnAnimation", &CreateTaskPanel::InitSpawnAnimation))
