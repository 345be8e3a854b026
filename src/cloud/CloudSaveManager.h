#pragma once

// The eight cloud-saved progress values.
class CloudVariables {
 public:
  static void UpdateCloudVariables();
};

// Front of the player's cloud save slot; reached through `Instance`.
class CloudSaveManager {
 public:
  static CloudSaveManager* Instance;
  void SaveDataToCloud();
  void LoadDataFromCloud();
};
