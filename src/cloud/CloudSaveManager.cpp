/*
 * Saves the player's progress to a cloud slot and loads it back, with a comparison that keeps the
 * further progress. CloudSaveManager is the single entry point and forwards to CloudSaveAndroid,
 * where both actions open the slot first and continue in callbacks. CloudVariables is the shared
 * state between them: static fields filled from the device before a save or from the slot's text
 * after a load. Conflicts between two cloud versions and saves over an existing slot follow the
 * same rule, IsOriginalDataOrUnmerged.
 */
#include "cloud/CloudSaveManager.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"

using kinwell::engine::Log;
namespace pg = kinwell::services::playgames;

CloudSaveManager* CloudSaveManager::Instance = nullptr;

// These starting values last only until UpdateCloudVariables or SetValuesFromString first replaces
// them.
int32_t CloudVariables::Level = 1;
int32_t CloudVariables::CurrentExp = 0;
int32_t CloudVariables::TasksCompleted = 0;
int32_t CloudVariables::WeeksCompleted = 0;
int32_t CloudVariables::TasksFailed = 0;
int32_t CloudVariables::AvatarID = 24;
int32_t CloudVariables::ChosenDifficulty = 1;
int32_t CloudVariables::Gender = 1;

namespace {

std::string Ascii(const pg::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Looked up at each use and not stored; the result can be null, which callers have to test.
pg::PlayGamesService* Platform() { return kinwell::services::FindService<pg::PlayGamesService>(); }

// Whether the local user is signed in to the game services; logs `refusal` when not.
bool SignedIn(const char* refusal) {
  // A missing service is treated like a signed-out user.
  auto* platform = Platform();
  if (platform && platform->IsLocalUserAuthenticated()) return true;
  Log().Info(refusal);
  return false;
}

}  // namespace

// Overwrites all eight fields, including values just taken from the cloud. Whatever mergeLoaded
// has not put into the device's store by then is gone from here.
void CloudVariables::UpdateCloudVariables() {
  Level = MemoryManager_Core::GetCurrentLevel();
  CurrentExp = MemoryManager_Core::GetCurrentGlobalExperience();
  TasksCompleted = MemoryManager_Core::GetHugTasksCompleted();
  WeeksCompleted = MemoryManager_Core::GetWeeksAmountCompleted();
  TasksFailed = MemoryManager_Core::GetHugTasksFailed();
  AvatarID = MemoryManager_Core::GetSavedPersonIconId();
  ChosenDifficulty = MemoryManager_Core::GetCurrentDifficultyInt();
  Gender = MemoryManager_Core::GetPersonGender();
}

// The position is the only label a value has: the starting values give "1|0|0|0|0|24|1|1".
// SetValuesFromString reads by the same positions, so a changed order would misread slots already
// saved.
std::string CloudVariables::ToDataString() {
  return fmt::format("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}", Level, CurrentExp, TasksCompleted,
                     WeeksCompleted, TasksFailed, AvatarID, ChosenDifficulty, Gender);
}

std::optional<std::array<int32_t, 8>> CloudVariables::ParseDataString(const std::string& text,
                                                                      const std::string& what) {
  const auto parts = Split(text, '|');
  std::array<int32_t, 8> values{};
  // More than eight fields are accepted and the extra ones ignored, so "5|120|3|1|0|24|2|1|9"
  // parses while "5|120" does not. `ok` is also the loop's condition, which keeps parts[i] within
  // range and stops at the first bad field.
  bool ok = parts.size() >= values.size();
  for (size_t i = 0; ok && i < values.size(); ++i) {
    auto v = ParseDecimal(parts[i]);
    if (!v) ok = false;
    else values[i] = *v;
  }
  if (!ok) {
    Log().Warning(fmt::format(
        "<$> {} [{}] is not eight decimal integers joined by '|', so it is ignored", what, text));
    return std::nullopt;
  }
  return values;
}

void CloudVariables::SetValuesFromString(const std::string& input) {
  // OnSavedGameDataRead passes this marker for an empty slot, which is normal and gets no warning.
  if (input == "-1") {
    Log().Info("<$> CloudVariables.SetValuesFromString() input is -1, so not overwriting data");
    return;
  }
  Log().Info("SetValuesFromString() Input string is: " + input);
  // Checked as a whole first: the device's data is never taken from a half-read string.
  const auto values = ParseDataString(input, "Cloud data");
  if (!values) return;
  Level = (*values)[0];
  CurrentExp = (*values)[1];
  TasksCompleted = (*values)[2];
  WeeksCompleted = (*values)[3];
  TasksFailed = (*values)[4];
  AvatarID = (*values)[5];
  ChosenDifficulty = (*values)[6];
  Gender = (*values)[7];
  // Called last, because it takes no arguments and can find the new values only in the static
  // fields.
  if (mergeLoaded) mergeLoaded();
}

// Only level and experience count. Level 5 with 100 beats level 4 with 900; against level 5 with
// 101 it loses; equal values keep the first. If just one version can be read, that one wins, and
// if neither can, the first is kept.
bool CloudVariables::IsOriginalDataOrUnmerged(const std::string& originalDataInString,
                                              const std::string& unmergedDataInString) {
  const auto original = ParseDataString(originalDataInString, "Original data");
  const auto unmerged = ParseDataString(unmergedDataInString, "Unmerged data");
  // An unreadable version never wins over a readable one.
  if (!original || !unmerged) return original.has_value() || !unmerged.has_value();
  const int32_t origLevel = (*original)[0], origExp = (*original)[1];
  const int32_t unmLevel = (*unmerged)[0], unmExp = (*unmerged)[1];
  return origLevel > unmLevel || (origLevel == unmLevel && origExp >= unmExp);
}

void CloudSaveAndroid::SaveDataToCloud() {
  // SignedIn must come before Open, which uses Platform() without a null test.
  if (SignedIn("<$> Local user is not authenticated, so failed to save data")) Open(DTS::Saving);
}

void CloudSaveAndroid::LoadDataFromCloud() {
  if (SignedIn("<$> Local user is not authenticated, so, not loading data")) Open(DTS::Loading);
}

void CloudSaveAndroid::Open(DTS kind) {
  currentTransferState = kind;
  // The callbacks hold a bare `this`, which may be gone when the answer comes. The weak pointer
  // expires together with alive_, so they test it before touching any member.
  std::weak_ptr<int> alive = alive_;
  // Reading from the network only keeps an outdated local copy from being taken for the slot. With
  // prefetching on, both versions' data come with a conflict, ready for ResolveConflict to
  // compare.
  Platform()->OpenWithManualConflictResolution(
      SAVED_DATA_FILENAME, pg::DataSource::ReadNetworkOnly, /*prefetchDataOnConflict=*/true,
      [this, alive](std::shared_ptr<pg::ConflictResolver> resolver, const Metadata& original,
                    const std::optional<Bytes>& originalData, const Metadata& unmerged,
                    const std::optional<Bytes>& unmergedData) {
        if (alive.lock()) ResolveConflict(resolver, original, originalData, unmerged, unmergedData);
      },
      [this, alive, kind](Status status, const Metadata& game) {
        if (alive.lock()) OnSavedGameOpened(kind, status, game);
      });
}

// Goes by the `kind` captured at the open, not by currentTransferState, which a later request may
// have changed meanwhile.
void CloudSaveAndroid::OnSavedGameOpened(DTS kind, Status status, const Metadata& game) {
  Log().Info(
      fmt::format("<$> OnSavedGameOpened() SavedGameRequestStatus is {0}", pg::ToString(status)));
  // A failed open ends the transfer here, with no second try.
  if (status != Status::Success) {
    Log().Info(
        fmt::format("<$> OnSavedGameOpened() SavedGameRequestStatus: {0}, status is not "
                    "success, so, OnSaveGame opened failed",
                    pg::ToString(status)));
    return;
  }
  if (kind == DTS::Saving) SaveGame(game);
  else LoadGame(game);
}

void CloudSaveAndroid::SaveGame(const Metadata& game) {
  auto* platform = Platform();
  if (!platform) return;
  // The opened slot is read first: a version ahead of the device (a reinstall whose first
  // load failed, another device) is loaded by the load's rule instead of being overwritten.
  std::weak_ptr<int> alive = alive_;
  // `game` is captured by value because the reference may be no longer valid when the read
  // answers.
  platform->ReadBinaryData(game, [this, alive, game](Status status, const Bytes& data) {
    if (!alive.lock()) return;
    // A failed read is not an empty slot: it may hide better progress, so nothing is written.
    if (status != Status::Success) {
      Log().Info(
          fmt::format("<$> SaveGame() SavedGameRequestStatus status is [{0}], failed to "
                      "read the slot, so not saving over it",
                      pg::ToString(status)));
      return;
    }
    // The fields may still hold older or loaded values, so they are refreshed before the
    // comparison.
    CloudVariables::UpdateCloudVariables();
    const std::string device = CloudVariables::ToDataString();
    // The device is passed as the first version and so wins ties. At level 5 with 100, a slot with
    // the same values is overwritten, while one at level 6 with 0 is loaded. An empty or
    // unreadable slot is overwritten.
    if (!data.empty() && !CloudVariables::IsOriginalDataOrUnmerged(device, Ascii(data))) {
      Log().Info("<$> Saved data on cloud is ahead of the device, so loading it instead of saving");
      CloudVariables::SetValuesFromString(Ascii(data));
      return;
    }
    CommitDeviceData(game);
  });
}

// Reads the device's store again instead of relying on what the caller left in the static fields.
void CloudSaveAndroid::CommitDeviceData(const Metadata& game) {
  CloudVariables::UpdateCloudVariables();
  const std::string data = CloudVariables::ToDataString();
  Log().Info("<$> String to save to cloud is [" + data + "]");
  auto* platform = Platform();
  if (!platform) return;
  std::weak_ptr<int> alive = alive_;
  platform->CommitUpdate(game, pg::SavedGameMetadataUpdate{}, Bytes(data.begin(), data.end()),
                         [this, alive](Status status, const Metadata& written) {
                           if (alive.lock()) OnSavedGameDataWritten(status, written);
                         });
}

// Only logs the outcome: a failed write is not repeated, and the device's own progress is not
// touched by it.
void CloudSaveAndroid::OnSavedGameDataWritten(Status status, const Metadata&) {
  Log().Info(fmt::format("<$> OnSavedGameDataWritten() SavedGameRequestStatus: {0}",
                         pg::ToString(status)));
}

void CloudSaveAndroid::LoadGame(const Metadata& game) {
  auto* platform = Platform();
  if (!platform) return;
  std::weak_ptr<int> alive = alive_;
  platform->ReadBinaryData(game, [this, alive](Status status, const Bytes& data) {
    if (alive.lock()) OnSavedGameDataRead(status, data);
  });
}

void CloudSaveAndroid::OnSavedGameDataRead(Status status, const Bytes& savedData) {
  // After a failed read neither the static fields nor local progress change.
  if (status != Status::Success) {
    Log().Info(
        fmt::format("<$> OnSavedGameDataRead() SavedGameRequestStatus status is [{0}], "
                    "failed to read game data",
                    pg::ToString(status)));
    return;
  }
  // An empty slot, such as one that was never written, becomes the "-1" marker, so it can't reset
  // the device's progress.
  CloudVariables::SetValuesFromString(savedData.empty() ? "-1" : Ascii(savedData));
}

// Each path makes exactly one choice on the resolver. A version without data loses to the other
// before any parsing; when both are empty, the unmerged one is chosen.
void CloudSaveAndroid::ResolveConflict(const std::shared_ptr<pg::ConflictResolver>& resolver,
                                       const Metadata& original,
                                       const std::optional<Bytes>& originalData,
                                       const Metadata& unmerged,
                                       const std::optional<Bytes>& unmergedData) {
  Log().Info("<$> ResolveConflict() is called");
  const bool hasOriginal = originalData && !originalData->empty();
  const bool hasUnmerged = unmergedData && !unmergedData->empty();
  if (!hasOriginal) return resolver->ChooseMetadata(unmerged);
  if (!hasUnmerged) return resolver->ChooseMetadata(original);
  if (CloudVariables::IsOriginalDataOrUnmerged(Ascii(*originalData), Ascii(*unmergedData))) {
    resolver->ChooseMetadata(original);
    Log().Info("<$> ResolveConflict() chose Original data");
  } else {
    resolver->ChooseMetadata(unmerged);
    Log().Info("<$> ResolveConflict() chose Unmerged data");
  }
}

void CloudSaveManager::Awake() {
  InitSingleton();
  // InitSingleton leaves Instance pointing elsewhere when this is a duplicate, which then gets no
  // adapter while it waits to be destroyed.
  if (Instance == this) SetupCloudSave();
}

void CloudSaveManager::OnDestroy() {
  // A duplicate's end must not clear the pointer to the manager still in use.
  if (Instance == this) Instance = nullptr;
}

// The first manager to wake stays. A later one has its whole game object destroyed, not just this
// component.
void CloudSaveManager::InitSingleton() {
  if (Instance != nullptr && Instance != this) {
    if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(gameObject);
    return;
  }
  Instance = this;
}

// Calling this again replaces the adapter, and answers still on their way to the old one are
// dropped through its alive_.
void CloudSaveManager::SetupCloudSave() {
  CloudSaveSpecificPlatform = std::make_unique<CloudSaveAndroid>();
}

void CloudSaveManager::LoadDataFromCloud() {
  Log().Info("<$> Called CloudSaveManager.LoadDataFromCloud()");
  // The adapter is null until Awake has run, and stays so in a duplicate; the call then only logs.
  if (CloudSaveSpecificPlatform) CloudSaveSpecificPlatform->LoadDataFromCloud();
}

void CloudSaveManager::SaveDataToCloud() {
  Log().Info("<$> Called CloudSaveManager.SaveDataToCloud()");
  if (CloudSaveSpecificPlatform) CloudSaveSpecificPlatform->SaveDataToCloud();
}

// The quoted names are text tied to the methods, so renaming a method does not require changing
// them, and changing them breaks whatever refers to the action by name.
KINWELL_CLASS_TABLE(CloudSaveManager,
                    .Action("SaveDataToCloud", &CloudSaveManager::SaveDataToCloud)
                        .Action("LoadDataFromCloud", &CloudSaveManager::LoadDataFromCloud))
