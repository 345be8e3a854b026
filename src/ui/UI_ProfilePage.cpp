#include "ui/UI_ProfilePage.h"

void UI_ProfilePage::SetValues(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t) {}

void UI_ProfilePage::SetServicesButtonState(ServicesButtonState newState) {
  currentBtnState = newState;
}

KINWELL_REGISTER_CLASS(UI_ProfilePage, .Field("currentBtnState", &UI_ProfilePage::currentBtnState))
