#pragma once
// Stand-in for the Facebook SDK: init (ok or fail, after a delay in game time), app
// activation, app events, the deferred app link (a setting) and the automatic-events switch.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/loop.h"
#include "services/service.h"

namespace kinwell::services {

using FacebookValue = std::variant<std::string, int64_t, double>;

class FacebookService : public Service {
 public:
  explicit FacebookService(ServiceContext ctx) : ctx_(std::move(ctx)) {}
  std::string Name() const override { return "facebook"; }
  engine::Result<> Apply(const std::string& key, const std::vector<std::string>& values) override;
  std::vector<std::string> SettingsHelp() const override;
  void OnQuit() override;

  // `onInit` runs once on the main thread when init has ended, well or not; `onHide(shown)`
  // whenever the SDK's own screens cover (false) or uncover (true) the app.
  void Init(std::function<void()> onInit, std::function<void(bool)> onHide);
  bool IsInitialized() const { return initialized_; }
  void ActivateApp();
  void FetchDeferredAppLinkData(std::function<void(const std::string& url)> callback);
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                   const std::map<std::string, FacebookValue>* parameters);
  void SetAutoLogAppEventsEnabled(bool on);
  std::optional<bool> AutoLogAppEvents() const { return autoLog_; }

 private:
  std::string SettingsPath() const;
  nlohmann::json& S();
  void Record(const nlohmann::json& entry, const std::string& line);

  ServiceContext ctx_;
  nlohmann::json settings_;
  bool loaded_ = false;
  engine::Behaviour timer_;
  bool initialized_ = false;
  std::optional<bool> autoLog_;
  std::function<void(bool)> onHide_;
};

}  // namespace kinwell::services
