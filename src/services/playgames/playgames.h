#pragma once
// Stand-in for the game services of the player's account: sign-in, achievements and the
// saved-games slot. Account state (achievements, the slot) lives in the cloud directory so
// that two data directories pointed at one cloud directory are two devices of one player;
// the device's identity and its last-opened copy of the slot live in the data directory.
// Every answer arrives later on the main thread, after the `delay` setting in game time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/service.h"

namespace kinwell::services::playgames {

enum class SavedGameRequestStatus : int32_t {
  Success = 1,
  TimeoutError = -1,
  InternalError = -2,
  AuthenticationError = -3,
  BadInputError = -4,
};
std::string ToString(SavedGameRequestStatus status);
std::optional<SavedGameRequestStatus> ParseStatus(const std::string& name);

enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// A loaded achievement, as the load hands it out.
struct Achievement {
  std::string id;
  bool completed = false;
  double percentCompleted = 0;
  // Reports `percentCompleted` to the service; answered later with success or failure.
  void ReportProgress(std::function<void(bool)> callback) const;
};

struct SavedGameMetadata {
  std::string filename;
  int64_t version = 0;  // the slot's commit counter this metadata stands for
  bool isOpen = false;
};

struct SavedGameMetadataUpdate {};  // nothing is changed besides the bytes

using Bytes = std::vector<uint8_t>;

class PlayGamesService;

// Hands the chosen version back to a pending open.
class ConflictResolver {
 public:
  virtual ~ConflictResolver() = default;
  virtual void ChooseMetadata(const SavedGameMetadata& chosen) = 0;
};

using ConflictCallback = std::function<void(
    std::shared_ptr<ConflictResolver> resolver, const SavedGameMetadata& original,
    const std::optional<Bytes>& originalData, const SavedGameMetadata& unmerged,
    const std::optional<Bytes>& unmergedData)>;
using OpenCallback = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
using ReadCallback = std::function<void(SavedGameRequestStatus, const Bytes&)>;
using CommitCallback = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;

// An achievement as configured at the service.
struct AchievementConfig {
  std::string id;
  int totalSteps = 0;  // 0: standard
};

class PlayGamesService : public Service {
 public:
  static constexpr const char* kName = "playgames";
  explicit PlayGamesService(const ServiceContext& ctx);

  std::string Name() const override { return kName; }
  engine::Result<> Apply(const std::string& key, const std::vector<std::string>& values) override;
  std::vector<std::string> SettingsHelp() const override;
  void OnLaunch() override;
  void OnQuit() override;

  // The seventeen achievements of the app's console entry.
  static const std::vector<AchievementConfig>& Configured();

  // Platform set-up.
  void Initialize(bool savedGamesEnabled);
  void SetDebugLogEnabled(bool on) { debugLog_ = on; }
  void Activate() { activated_ = true; }
  bool Activated() const { return activated_; }

  // Sign-in of the local user; the answer follows the `signin` setting.
  void Authenticate(std::function<void(bool)> callback);
  bool IsLocalUserAuthenticated() const { return signedIn_; }
  void SignOut();

  void LoadAchievements(std::function<void(const std::vector<Achievement>&)> callback);
  void ReportProgress(const std::string& id, double percent, std::function<void(bool)> callback);
  void IncrementAchievement(const std::string& id, int steps, std::function<void(bool)> callback);

  void OpenWithManualConflictResolution(const std::string& filename, DataSource source,
                                        bool prefetchDataOnConflict, ConflictCallback onConflict,
                                        OpenCallback onOpened);
  void ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback);
  void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                    const Bytes& data, CommitCallback callback);

  // What `achievements` and `cloud` print.
  std::vector<std::string> AchievementLines() const;
  std::vector<std::string> SlotLines() const;

  // Settings, also reachable from tests.
  bool signinOk = true;
  bool loadOk = true;
  bool reportOk = true;
  bool incrementOk = true;
  SavedGameRequestStatus openStatus = SavedGameRequestStatus::Success;
  SavedGameRequestStatus readStatus = SavedGameRequestStatus::Success;
  SavedGameRequestStatus commitStatus = SavedGameRequestStatus::Success;
  double delaySeconds = 0;  // game time; 0 is the next frame

  const std::string& DeviceId() const { return deviceId_; }

 private:
  struct AchievementState {
    int steps = 0;
    double percent = 0;
    bool completed = false;
  };
  struct Slot {
    int64_t version = 0;  // 0: never committed
    std::string device;   // who committed last
    std::string data;     // the bytes
  };
  struct DeviceCopy {  // the slot as this device last opened or committed it
    bool known = false;
    int64_t version = 0;
    std::string data;
  };
  class Resolver;

  // Runs `fn` on the main thread after the answer delay.
  void Deliver(std::function<void()> fn);
  bool Known(const std::string& id) const;
  std::map<std::string, AchievementState> ReadAchievements() const;
  void WriteAchievements(const std::map<std::string, AchievementState>& all) const;
  std::map<std::string, Slot> ReadSlots() const;
  void WriteSlots(const std::map<std::string, Slot>& slots) const;
  void ReadDevice();
  void WriteDevice() const;
  // Records the device's copy and answers the open (later when `deliver`, else now).
  void FinishOpen(const std::string& filename, const Slot& slot, OpenCallback onOpened,
                  bool deliver);

  ServiceContext ctx_;
  std::string deviceId_;
  std::map<std::string, DeviceCopy> copies_;
  bool signedIn_ = false;
  bool activated_ = false;
  bool debugLog_ = false;
  bool savedGamesEnabled_ = false;
};

}  // namespace kinwell::services::playgames
