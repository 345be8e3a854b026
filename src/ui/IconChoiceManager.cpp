#include "ui/IconChoiceManager.h"

void IconChoiceManager::OpenSelectionPanel(const PersonIconById&, TaskType, HugPerson) {}

KINWELL_REGISTER_CLASS(IconChoiceManager)
