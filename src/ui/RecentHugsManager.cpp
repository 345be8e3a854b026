#include "ui/RecentHugsManager.h"

void RecentHugsManager::OnTaskCompleted(HugPerson, const std::string&, int32_t) {}
void RecentHugsManager::OnCreateTaskPanelClosed() {}

KINWELL_REGISTER_CLASS(RecentHugsManager)
