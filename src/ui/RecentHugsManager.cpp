#include "ui/RecentHugsManager.h"

void RecentHugsManager::OnTaskCompleted(HugPerson, const std::string&, int32_t) {}

KINWELL_REGISTER_CLASS(RecentHugsManager)
