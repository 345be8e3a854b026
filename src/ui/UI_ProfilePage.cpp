#include "ui/UI_ProfilePage.h"

void UI_ProfilePage::SetValues(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t) {}

KINWELL_REGISTER_CLASS(UI_ProfilePage)
