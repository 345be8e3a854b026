#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/object.h"
#include "services/playgames/playgames.h"

// The eight cloud-saved progress values, mirrored from the preference store.
class CloudVariables {
 public:
  static int32_t Level;
  static int32_t CurrentExp;
  static int32_t TasksCompleted;
  static int32_t WeeksCompleted;
  static int32_t TasksFailed;
  static int32_t AvatarID;
  static int32_t ChosenDifficulty;
  static int32_t Gender;

  // What merges the values just taken into local progress: handed down by the rules above,
  // which know the level model (game/Install.cpp); unset, the values are only kept here.
  static inline void (*mergeLoaded)() = nullptr;

  static void UpdateCloudVariables();
  // "{0}|{1}|...|{7}" in position order.
  static std::string ToDataString();
  // "-1" changes nothing; otherwise the eight values are taken and merged into local progress.
  static void SetValuesFromString(const std::string& input);
  // True to keep the first version: a higher level, or the same level and no less experience.
  static bool IsOriginalDataOrUnmerged(const std::string& originalDataInString,
                                       const std::string& unmergedDataInString);
  // The eight fields, or nullopt (with a warning naming `what`) when the text has fewer than
  // eight fields or a field that is not a decimal integer.
  static std::optional<std::array<int32_t, 8>> ParseDataString(const std::string& text,
                                                               const std::string& what);
};

// The platform's saved-games contract.
class ICloudSave {
 public:
  virtual ~ICloudSave() = default;
  virtual void LoadDataFromCloud() = 0;
  virtual void SaveDataToCloud() = 0;
};

// Google Play Games saved games: one open-then-act exchange per save or load.
class CloudSaveAndroid : public ICloudSave {
 public:
  enum class DTS : int32_t { None = 0, Saving = 1, Loading = 2 };
  static constexpr const char* SAVED_DATA_FILENAME = "SavedPlayerProgress";

  // The kind of the transfer last started. Each open also carries its own kind, so a save
  // asked for while a load is still opening is neither lost nor run as a load.
  DTS currentTransferState = DTS::None;

  void LoadDataFromCloud() override;
  void SaveDataToCloud() override;

 private:
  using Status = kinwell::services::playgames::SavedGameRequestStatus;
  using Metadata = kinwell::services::playgames::SavedGameMetadata;
  using Bytes = kinwell::services::playgames::Bytes;

  void Open(DTS kind);
  void OnSavedGameOpened(DTS kind, Status status, const Metadata& game);
  void SaveGame(const Metadata& game);
  void CommitDeviceData(const Metadata& game);
  void LoadGame(const Metadata& game);
  void OnSavedGameDataRead(Status status, const Bytes& savedData);
  void OnSavedGameDataWritten(Status status, const Metadata& game);
  void ResolveConflict(
      const std::shared_ptr<kinwell::services::playgames::ConflictResolver>& resolver,
      const Metadata& original, const std::optional<Bytes>& originalData, const Metadata& unmerged,
      const std::optional<Bytes>& unmergedData);

  // Answers that arrive after this adapter is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Apple's saved games: not supported, never selected.
class CloudSave_iOS : public ICloudSave {
 public:
  enum class DTS : int32_t { None = 0, Saving = 1, Loading = 2 };
  static constexpr const char* SAVED_DATA_FILENAME = "SavedPlayerProgress";
  void LoadDataFromCloud() override {}
  void SaveDataToCloud() override {}
};

// Front of the player's cloud save slot; reached through `Instance`.
class CloudSaveManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(CloudSaveManager)
 public:
  static CloudSaveManager* Instance;
  std::unique_ptr<ICloudSave> CloudSaveSpecificPlatform;

  void Awake() override;
  void OnDestroy() override;
  void InitSingleton();
  void SetupCloudSave();
  void SaveDataToCloud();
  void LoadDataFromCloud();
};
