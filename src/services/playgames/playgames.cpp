/*
 * Answers the app's sign-in, achievement and saved-game requests from JSON files, with outcomes
 * that settings can turn into failures. Each request fixes its requested outcome when it is
 * called, then does its work in a callback handed to Deliver. Account files are read afresh and
 * rewritten whole on each change, while the device's last copy of each slot is held in copies_ and
 * mirrored to the device file. Comparing that copy with the slot during an open finds conflicts,
 * which a Resolver settles through FinishOpen. A sign-in must have been answered with success
 * before the other requests can succeed, and opening a slot also needs saved games enabled through
 * Initialize.
 */
#include "services/playgames/playgames.h"

#include "services/durable_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/loop.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::services::playgames {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Serves the lookup in both directions, so a status added to the enum but not here prints as its
// number and cannot be chosen through the settings.
constexpr std::pair<SavedGameRequestStatus, const char*> kStatusNames[] = {
    {SavedGameRequestStatus::Success, "Success"},
    {SavedGameRequestStatus::TimeoutError, "TimeoutError"},
    {SavedGameRequestStatus::InternalError, "InternalError"},
    {SavedGameRequestStatus::AuthenticationError, "AuthenticationError"},
    {SavedGameRequestStatus::BadInputError, "BadInputError"},
};

// The message is dropped when there is no current runtime or it has no log.
void Warn(const std::string& line) {
  if (auto* rt = engine::Runtime::TryCurrent(); rt && rt->log) rt->log->Warning(line);
}

// A file that cannot be opened counts as empty without a warning, which is the normal first start.
// Text that does not parse, and valid JSON that is not an object, both end at the warning below,
// so callers can rely on getting an object.
json ReadJsonFile(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return json::object();
  try {
    json j = json::parse(in);
    if (j.is_object()) return j;
  } catch (const json::exception&) {
  }
  Warn(fmt::format("playgames: {} is not a JSON object; read as empty", path.string()));
  return json::object();
}

// Written beside the target, synced and renamed over it: a reader never sees half a file and
// a crash leaves the old or the new one.
void WriteJsonFile(const fs::path& path, const json& j) {
  std::error_code ec;
  // The error code form does not throw; if the directory cannot be made, the write that follows
  // fails and its warning tells of it.
  fs::create_directories(path.parent_path(), ec);
  if (auto written = WriteFileDurably(path.string(), engine::DumpJson(j, 2) + "\n"); !written)
    Warn("playgames: " + written.error());
}

// Two 32-bit random numbers give 16 hex digits; the zero padding keeps the length fixed, so 0x1a2b
// becomes 00001a2b.
std::string NewDeviceId() {
  std::random_device rd;
  return fmt::format("{:08x}{:08x}", rd(), rd());
}

// On a refused value `out` is left untouched, so the setting keeps what it had.
engine::Result<> ParseOkFail(const std::vector<std::string>& values, bool* out) {
  if (values.size() == 1 && (values[0] == "ok" || values[0] == "fail")) {
    *out = values[0] == "ok";
    return {};
  }
  return engine::Fail("expected ok or fail");
}

}  // namespace

// A status outside the table comes back as its decimal value, which ParseStatus does not accept.
std::string ToString(SavedGameRequestStatus status) {
  for (const auto& [s, n] : kStatusNames)
    if (s == status) return n;
  return std::to_string(static_cast<int32_t>(status));
}

std::optional<SavedGameRequestStatus> ParseStatus(const std::string& name) {
  for (const auto& [s, n] : kStatusNames)
    if (name == n) return s;
  return std::nullopt;
}

// With no service to be found the callback gets false at once, inside this call, rather than after
// the delay.
void Achievement::ReportProgress(std::function<void(bool)> callback) const {
  if (auto* pg = FindService<PlayGamesService>()) {
    pg->ReportProgress(id, percentCompleted, std::move(callback));
  } else if (callback) {
    callback(false);
  }
}

// Built once and never changed, so references and iterators into it stay valid and separate calls
// can be combined in one search. A total above 0 makes an achievement incremental.
const std::vector<AchievementConfig>& PlayGamesService::Configured() {
  static const std::vector<AchievementConfig> all = {
      {"CgkIq4vJ2tIXEAIQAQ", 0}, {"CgkIq4vJ2tIXEAIQAg", 0}, {"CgkIq4vJ2tIXEAIQAw", 0},
      {"CgkIq4vJ2tIXEAIQBA", 0}, {"CgkIq4vJ2tIXEAIQBQ", 0}, {"CgkIq4vJ2tIXEAIQBg", 0},
      {"CgkIq4vJ2tIXEAIQBw", 0}, {"CgkIq4vJ2tIXEAIQCA", 0}, {"CgkIq4vJ2tIXEAIQCQ", 0},
      {"CgkIq4vJ2tIXEAIQCg", 0}, {"CgkIq4vJ2tIXEAIQCw", 0}, {"CgkIq4vJ2tIXEAIQDA", 0},
      {"CgkIq4vJ2tIXEAIQDQ", 2}, {"CgkIq4vJ2tIXEAIQDg", 5}, {"CgkIq4vJ2tIXEAIQDw", 10},
      {"CgkIq4vJ2tIXEAIQEA", 0}, {"CgkIq4vJ2tIXEAIQEQ", 7},
  };
  return all;
}

// Holds a conflicted open until the app chooses. It owns the open callback from then on, so the
// open is answered only once ChooseMetadata is called.
class PlayGamesService::Resolver : public ConflictResolver {
 public:
  Resolver(PlayGamesService* owner, std::string filename, SavedGameMetadata original,
           SavedGameMetadata unmerged, OpenCallback onOpened)
      : owner_(owner),
        filename_(std::move(filename)),
        original_(original),
        unmerged_(unmerged),
        onOpened_(std::move(onOpened)) {}

  void ChooseMetadata(const SavedGameMetadata& chosen) override {
    // Only the first choice counts: the callback is moved away below, and a second pass could
    // raise the slot's version again.
    if (done_) return;
    done_ = true;
    // The slot is read again because the choice may come long after the conflict was reported, and
    // another device may have committed meanwhile.
    auto slots = owner_->ReadSlots();
    Slot slot = slots[filename_];
    // The choice is recognised by version number alone. Any choice other than this device's
    // version leaves the cloud slot as it is and opens it.
    if (chosen.version == unmerged_.version && chosen.version != original_.version) {
      // Keeping this device's copy makes it the slot's newest version.
      const auto& copy = owner_->copies_[filename_];
      // With the slot at version 5 and this device's copy at 3, keeping the copy writes its bytes
      // as version 6. Reusing 3 would hide the change from a device that has already seen 5.
      slot = Slot{slot.version + 1, owner_->deviceId_, copy.data};
      slots[filename_] = slot;
      owner_->WriteSlots(slots);
    }
    owner_->FinishOpen(filename_, slot, std::move(onOpened_), /*deliver=*/true);
  }

 private:
  PlayGamesService* owner_;
  std::string filename_;
  SavedGameMetadata original_, unmerged_;
  OpenCallback onOpened_;
  bool done_ = false;
};

PlayGamesService::PlayGamesService(const ServiceContext& ctx) : ctx_(ctx) { ReadDevice(); }

engine::Result<> PlayGamesService::Apply(const std::string& key,
                                         const std::vector<std::string>& values) {
  // Settings are sampled when a request is made, so a change here does not alter answers already
  // on their way.
  if (key == "signin") return ParseOkFail(values, &signinOk);
  if (key == "load") return ParseOkFail(values, &loadOk);
  if (key == "report") return ParseOkFail(values, &reportOk);
  if (key == "increment") return ParseOkFail(values, &incrementOk);
  if (key == "open" || key == "read" || key == "commit") {
    auto status = values.size() == 1 ? ParseStatus(values[0]) : std::nullopt;
    if (!status) {
      return engine::Fail(
          "expected Success, TimeoutError, InternalError, AuthenticationError or BadInputError");
    }
    (key == "open" ? openStatus : key == "read" ? readStatus : commitStatus) = *status;
    return {};
  }
  if (key == "delay") {
    double v = -1;
    if (values.size() == 1) {
      std::istringstream in(values[0]);
      // A failed read stores 0 in `v`, which would pass as a valid delay, hence the reset to -1.
      // The end check refuses trailing text such as "1.5s".
      if (!(in >> v) || !in.eof()) v = -1;
    }
    if (v < 0) {
      return engine::Fail("expected a number of seconds, 0 or more");
    }
    delaySeconds = v;
    return {};
  }
  return engine::Fail("unknown setting '" + key + "'");
}

std::vector<std::string> PlayGamesService::SettingsHelp() const {
  return {
      "signin ok|fail — the answer to the next sign-ins",
      "load ok|fail — loading achievements (fail: no records)",
      "report ok|fail — reporting an achievement's percent",
      "increment ok|fail — adding steps to an incremental achievement",
      "open|read|commit STATUS — the saved-games answer (Success, TimeoutError, InternalError, "
      "AuthenticationError, BadInputError)",
      "delay SECONDS — game time before each answer (0: the next frame)",
  };
}

// Each launch starts signed out and not activated; the device id and slot copies are kept, since
// they belong to the device and not to the launch.
void PlayGamesService::OnLaunch() {
  signedIn_ = false;
  activated_ = false;
}
void PlayGamesService::OnQuit() { signedIn_ = false; }

void PlayGamesService::Initialize(bool savedGamesEnabled) {
  savedGamesEnabled_ = savedGamesEnabled;
}

// Without a running loop `fn` runs inside this call, so a caller must be ready for its callback
// before the request returns.
void PlayGamesService::Deliver(std::function<void()> fn) {
  auto* rt = engine::Runtime::TryCurrent();
  if (rt && rt->loop) {
    rt->loop->Invoke(nullptr, std::move(fn), delaySeconds);
  } else {
    fn();
  }
}

void PlayGamesService::Authenticate(std::function<void(bool)> callback) {
  const bool ok = signinOk;
  Deliver([this, ok, callback = std::move(callback)] {
    // The state changes together with the answer, not at the request. A failed attempt also signs
    // out a user who was signed in.
    signedIn_ = ok;
    if (callback) callback(ok);
  });
}

void PlayGamesService::SignOut() { signedIn_ = false; }

bool PlayGamesService::Known(const std::string& id) const {
  const auto& all = Configured();
  return std::any_of(all.begin(), all.end(), [&](const auto& c) { return c.id == id; });
}

std::map<std::string, PlayGamesService::AchievementState> PlayGamesService::ReadAchievements()
    const {
  std::map<std::string, AchievementState> out;
  const json j = ReadJsonFile(fs::path(ctx_.cloudDir) / "playgames" / "achievements.json");
  // Every configured achievement gets an entry, zeroed when the file has none, which is what lets
  // callers use at() without a check. Ids that are not configured are left out and so vanish from
  // the file at the next write.
  for (const auto& c : Configured()) {
    AchievementState s;
    if (j.contains(c.id) && j[c.id].is_object()) {
      const auto& e = j[c.id];
      s.steps = e.value("steps", 0);
      s.percent = e.value("percent", 0.0);
      s.completed = e.value("completed", false);
    }
    out[c.id] = s;
  }
  return out;
}

void PlayGamesService::WriteAchievements(const std::map<std::string, AchievementState>& all) const {
  json j = json::object();
  for (const auto& [id, s] : all)
    j[id] = {{"steps", s.steps}, {"percent", s.percent}, {"completed", s.completed}};
  WriteJsonFile(fs::path(ctx_.cloudDir) / "playgames" / "achievements.json", j);
}

void PlayGamesService::LoadAchievements(
    std::function<void(const std::vector<Achievement>&)> callback) {
  // Failure is shown to the app as an empty list, as the callback carries no status.
  const bool ok = loadOk && signedIn_;
  Deliver([this, ok, callback = std::move(callback)] {
    std::vector<Achievement> records;
    if (ok) {
      const auto states = ReadAchievements();
      for (const auto& c : Configured()) {
        const auto& s = states.at(c.id);
        records.push_back(Achievement{c.id, s.completed, s.percent});
      }
    }
    if (callback) callback(records);
  });
}

void PlayGamesService::ReportProgress(const std::string& id, double percent,
                                      std::function<void(bool)> callback) {
  const bool ok = reportOk && signedIn_ && Known(id);
  Deliver([this, ok, id, percent, callback = std::move(callback)] {
    if (ok) {
      auto all = ReadAchievements();
      auto& s = all[id];
      // The search cannot come up empty, because `ok` already required a known id.
      const auto& c = *std::find_if(Configured().begin(), Configured().end(),
                                    [&](const auto& x) { return x.id == id; });
      if (c.totalSteps > 0) {
        // Only whole steps count: 50 percent of 5 steps is 2.5, so 2 steps and a stored 40
        // percent. The small addend keeps a percent computed from whole steps, such as 3 of 7,
        // from rounding down to one step fewer.
        const int steps = static_cast<int>(std::floor(percent * c.totalSteps / 100.0 + 1e-9));
        // Progress never goes back: with 3 of 7 steps stored, a report of 20 percent gives 1 step
        // and the 3 stays.
        s.steps = std::clamp(std::max(s.steps, steps), 0, c.totalSteps);
        s.percent = 100.0 * s.steps / c.totalSteps;
        s.completed = s.steps >= c.totalSteps;
      } else if (percent >= 100.0) {
        // A standard achievement has no partial progress. A report below 100 leaves its record
        // unchanged but is still answered with success.
        s.percent = 100;
        s.completed = true;
      }
      WriteAchievements(all);
    }
    if (callback) callback(ok);
  });
}

void PlayGamesService::IncrementAchievement(const std::string& id, int steps,
                                            std::function<void(bool)> callback) {
  const auto& all = Configured();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.id == id; });
  // Only incremental achievements take steps, and only a positive number of them.
  const bool ok = incrementOk && signedIn_ && it != all.end() && it->totalSteps > 0 && steps > 0;
  // Zero here always goes with a false `ok`, so the division by `total` below is not reached with
  // it.
  const int total = it != all.end() ? it->totalSteps : 0;
  Deliver([this, ok, id, steps, total, callback = std::move(callback)] {
    if (ok) {
      auto states = ReadAchievements();
      auto& s = states[id];
      // Steps add to what is stored and stop at the total: 8 of 10 plus 5 gives 10, which
      // completes it.
      s.steps = std::min(total, s.steps + steps);
      s.percent = 100.0 * s.steps / total;
      s.completed = s.steps >= total;
      WriteAchievements(states);
    }
    if (callback) callback(ok);
  });
}

std::map<std::string, PlayGamesService::Slot> PlayGamesService::ReadSlots() const {
  std::map<std::string, Slot> out;
  const json j = ReadJsonFile(fs::path(ctx_.cloudDir) / "playgames" / "savedgames.json");
  for (const auto& [name, e] : j.items()) {
    // An entry that is not an object is skipped and reads like a slot never committed.
    if (!e.is_object()) continue;
    out[name] = Slot{e.value("version", int64_t{0}), e.value("device", std::string()),
                     e.value("data", std::string())};
  }
  return out;
}

void PlayGamesService::WriteSlots(const std::map<std::string, Slot>& slots) const {
  json j = json::object();
  for (const auto& [name, s] : slots)
    j[name] = {{"version", s.version}, {"device", s.device}, {"data", s.data}};
  WriteJsonFile(fs::path(ctx_.cloudDir) / "playgames" / "savedgames.json", j);
}

void PlayGamesService::ReadDevice() {
  const json j = ReadJsonFile(fs::path(ctx_.dataDir) / "playgames-device.json");
  if (j.contains("deviceId") && j["deviceId"].is_string()) deviceId_ = j["deviceId"];
  if (j.contains("copies") && j["copies"].is_object())
    for (const auto& [name, e] : j["copies"].items())
      if (e.is_object())
        copies_[name] =
            DeviceCopy{true, e.value("version", int64_t{0}), e.value("data", std::string())};
  // A new id is saved at once, so the next start finds the same one. With a changed id, this
  // device's own commits would look like another device's in the conflict check.
  if (deviceId_.empty()) {
    deviceId_ = NewDeviceId();
    WriteDevice();
  }
}

void PlayGamesService::WriteDevice() const {
  json copies = json::object();
  // Looking up an unopened slot in copies_ leaves a blank entry with `known` false; writing it
  // would make that slot seem opened at version 0 after a restart.
  for (const auto& [name, c] : copies_)
    if (c.known) copies[name] = {{"version", c.version}, {"data", c.data}};
  WriteJsonFile(fs::path(ctx_.dataDir) / "playgames-device.json",
                {{"deviceId", deviceId_}, {"copies", copies}});
}

void PlayGamesService::FinishOpen(const std::string& filename, const Slot& slot,
                                  OpenCallback onOpened, bool deliver) {
  // The copy is recorded before the answer goes out, so the next open compares against the version
  // the app was given.
  copies_[filename] = DeviceCopy{true, slot.version, slot.data};
  WriteDevice();
  const SavedGameMetadata game{filename, slot.version, true};
  auto answer = [game, onOpened = std::move(onOpened)] {
    if (onOpened) onOpened(SavedGameRequestStatus::Success, game);
  };
  // An open already running inside a delivered callback answers directly, to avoid waiting out the
  // delay twice. A resolver's choice comes from the app, so its answer takes the delay.
  if (deliver) Deliver(std::move(answer));
  else answer();
}

void PlayGamesService::OpenWithManualConflictResolution(const std::string& filename, DataSource,
                                                        bool prefetchDataOnConflict,
                                                        ConflictCallback onConflict,
                                                        OpenCallback onOpened) {
  // Later checks override earlier ones: an empty name beats a missing sign-in, which beats the
  // configured status.
  SavedGameRequestStatus status = openStatus;
  if (!signedIn_ || !savedGamesEnabled_) status = SavedGameRequestStatus::AuthenticationError;
  if (filename.empty()) status = SavedGameRequestStatus::BadInputError;
  if (status != SavedGameRequestStatus::Success) {
    Deliver([status, filename, onOpened = std::move(onOpened)] {
      if (onOpened) onOpened(status, SavedGameMetadata{filename, 0, false});
    });
    return;
  }
  // The lambda is mutable because the open callback is moved out of it, either to FinishOpen or to
  // the resolver.
  Deliver([this, filename, prefetchDataOnConflict, onConflict = std::move(onConflict),
           onOpened = std::move(onOpened)]() mutable {
    // A name never committed yields a blank slot at version 0, and opening it succeeds.
    const Slot slot = ReadSlots()[filename];
    const DeviceCopy copy = copies_[filename];
    // Another device committed after this one last opened the slot.
    const bool conflict = copy.known && slot.version > copy.version && slot.device != deviceId_;
    // With the copy at version 3 and the slot at 5 from another device there is a conflict; a
    // first open, or a last commit by this device, has none. When the app gave no conflict
    // callback the cloud slot is taken.
    if (!conflict || !onConflict) {
      FinishOpen(filename, slot, std::move(onOpened), /*deliver=*/false);
      return;
    }
    const SavedGameMetadata original{filename, slot.version, false};
    const SavedGameMetadata unmerged{filename, copy.version, false};
    auto bytes = [&](const std::string& s) -> std::optional<Bytes> {
      // No bytes are handed over when prefetch was not asked for, and empty data is also given as
      // absent.
      if (!prefetchDataOnConflict || s.empty()) return std::nullopt;
      return Bytes(s.begin(), s.end());
    };
    auto resolver =
        std::make_shared<Resolver>(this, filename, original, unmerged, std::move(onOpened));
    onConflict(resolver, original, bytes(slot.data), unmerged, bytes(copy.data));
  });
}

void PlayGamesService::ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) {
  // As with opening, the last failing check wins, so metadata that is not open gives BadInputError
  // even when signed out.
  SavedGameRequestStatus status = readStatus;
  if (!signedIn_) status = SavedGameRequestStatus::AuthenticationError;
  if (!game.isOpen) status = SavedGameRequestStatus::BadInputError;
  Deliver([this, status, game, callback = std::move(callback)] {
    Bytes data;
    if (status == SavedGameRequestStatus::Success) {
      // The bytes come from the cloud slot as it stands at delivery, not from the device's copy.
      const std::string s = ReadSlots()[game.filename].data;
      data.assign(s.begin(), s.end());
    }
    if (callback) callback(status, data);
  });
}

void PlayGamesService::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate&,
                                    const Bytes& data, CommitCallback callback) {
  SavedGameRequestStatus status = commitStatus;
  if (!signedIn_) status = SavedGameRequestStatus::AuthenticationError;
  if (!game.isOpen) status = SavedGameRequestStatus::BadInputError;
  Deliver([this, status, game, data, callback = std::move(callback)] {
    SavedGameMetadata result = game;
    if (status == SavedGameRequestStatus::Success) {
      auto slots = ReadSlots();
      Slot& slot = slots[game.filename];
      // The version is the slot's current one plus 1, so a first commit makes version 1. The
      // recorded device lets other devices tell this commit from their own.
      slot = Slot{slot.version + 1, deviceId_, std::string(data.begin(), data.end())};
      WriteSlots(slots);
      // Keeping the copy level with the commit means a later conflict is measured from this
      // version, not from the one last opened.
      copies_[game.filename] = DeviceCopy{true, slot.version, slot.data};
      WriteDevice();
      result.version = slot.version;
    }
    // On failure the caller gets its own metadata back unchanged; on success it carries the new
    // version.
    if (callback) callback(status, result);
  });
}

std::vector<std::string> PlayGamesService::AchievementLines() const {
  std::vector<std::string> out;
  const auto states = ReadAchievements();
  for (const auto& c : Configured()) {
    const auto& s = states.at(c.id);
    // A standard achievement is shown as one step, 0/1 or 1/1, while an incremental one with 2 of
    // 5 steps reads 40 2/5 after its id.
    const int total = c.totalSteps > 0 ? c.totalSteps : 1;
    const int steps = c.totalSteps > 0 ? s.steps : (s.completed ? 1 : 0);
    out.push_back(fmt::format("{} {:g} {}/{}", c.id, s.percent, steps, total));
  }
  return out;
}

std::vector<std::string> PlayGamesService::SlotLines() const {
  std::vector<std::string> out;
  const auto slots = ReadSlots();
  // The fixed line keeps the output from being blank when no slot has been committed.
  if (slots.empty()) out.push_back("SavedPlayerProgress empty");
  for (const auto& [name, s] : slots)
    out.push_back(fmt::format("{} version={} data=\"{}\"", name, s.version, s.data));
  return out;
}

}  // namespace kinwell::services::playgames
