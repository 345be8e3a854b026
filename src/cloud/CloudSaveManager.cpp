#include "cloud/CloudSaveManager.h"

CloudSaveManager* CloudSaveManager::Instance = nullptr;

void CloudVariables::UpdateCloudVariables() {}
void CloudSaveManager::SaveDataToCloud() {}
void CloudSaveManager::LoadDataFromCloud() {}
