#include "ui/UI_ProfilePage.h"

void UI_ProfilePage::SetServicesButtonState(ServicesButtonState newState) {
  currentBtnState = newState;
}

KINWELL_REGISTER_CLASS(UI_ProfilePage, .Field("currentBtnState", &UI_ProfilePage::currentBtnState))
