#include "ui/UI_Manager.h"

void UI_Manager::UpdateTasksList() {}
void UI_Manager::CheckUncheckedAchievements() {}
void UI_Manager::StartIntroProcess() {}
void UI_Manager::MainButton_MoveIn() {}

KINWELL_REGISTER_CLASS(UI_Manager)
