#pragma once
// Stand-in for the Firebase SDK: dependency check, Analytics, Crashlytics, Cloud Messaging,
// Dynamic Links and Remote Config. Answers come on the main thread after a delay in game
// time; remote values are served from <cloud>/firebase_remote_config.json.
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

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* ToString(DependencyStatus s);

// The SDK analytics class's constants, with the values the SDK uses.
namespace FirebaseNames {
inline constexpr const char* EventAppOpen = "app_open";
inline constexpr const char* EventCampaignDetails = "campaign_details";
inline constexpr const char* EventEarnVirtualCurrency = "earn_virtual_currency";
inline constexpr const char* EventLevelEnd = "level_end";
inline constexpr const char* EventLevelStart = "level_start";
inline constexpr const char* EventLevelUp = "level_up";
inline constexpr const char* EventSelectContent = "select_content";
inline constexpr const char* EventSignUp = "sign_up";
inline constexpr const char* EventSpendVirtualCurrency = "spend_virtual_currency";
inline constexpr const char* EventTutorialBegin = "tutorial_begin";
inline constexpr const char* EventTutorialComplete = "tutorial_complete";
inline constexpr const char* ParameterCampaign = "campaign";
inline constexpr const char* ParameterContentType = "content_type";
inline constexpr const char* ParameterCurrency = "currency";
inline constexpr const char* ParameterItemId = "item_id";
inline constexpr const char* ParameterItemName = "item_name";
inline constexpr const char* ParameterLevel = "level";
inline constexpr const char* ParameterMedium = "medium";
inline constexpr const char* ParameterMethod = "method";
inline constexpr const char* ParameterScore = "score";
inline constexpr const char* ParameterSource = "source";
inline constexpr const char* ParameterValue = "value";
inline constexpr const char* ParameterVirtualCurrencyName = "virtual_currency_name";
}  // namespace FirebaseNames

// An analytics parameter: a name with a text, 64-bit integer or 64-bit float value.
struct FirebaseParameter {
  std::string name;
  std::variant<std::string, int64_t, double> value;
};

struct FirebaseMessage {
  std::string from;
  std::string text;
};

struct RemoteConfigValue {
  bool remote = false;  // only values the service delivered count
  std::string text;
};

class FirebaseService : public Service {
 public:
  explicit FirebaseService(ServiceContext ctx);
  std::string Name() const override { return "firebase"; }
  engine::Result<> Apply(const std::string& key, const std::vector<std::string>& values) override;
  std::vector<std::string> SettingsHelp() const override;
  void OnQuit() override;

  // App and analytics.
  // False when the check cannot be started; else `done` runs on the main thread later.
  bool CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  engine::Result<> DefaultInstance();
  // Recorded: turning collection on lets the SDK send its own usage data.
  void SetAnalyticsCollectionEnabled(bool on);
  bool AnalyticsCollectionEnabled() const { return collection_; }
  void LogEvent(const std::string& name);
  void LogEvent(const std::string& name, const std::vector<FirebaseParameter>& parameters);
  void SetCurrentScreen(const std::string& screenName);
  void SetUserProperty(const std::string& key, const std::string& value);
  void SetUserId(const std::string& id);
  void CrashlyticsSetUserId(const std::string& id);
  void CrashlyticsLog(const std::string& message);
  void CrashlyticsLogException(const std::string& message);

  // Messaging. `done(ok, error)` runs on the main thread once the user has answered.
  void RequestPermissionAsync(std::function<void(bool, std::string)> done);
  void SubscribeMessaging(std::function<void(const std::string& token)> onToken,
                          std::function<void(const FirebaseMessage&)> onMessage);
  void UnsubscribeMessaging();
  bool MessagingSubscribed() const { return static_cast<bool>(onToken_); }
  void SubscribeDynamicLinks(std::function<void(const std::string& url)> onLink);
  void UnsubscribeDynamicLinks();
  bool DynamicLinksSubscribed() const { return static_cast<bool>(onLink_); }

  // Remote config.
  void FetchAsync(double cacheExpirationSeconds, std::function<void(bool, std::string)> done);
  engine::Result<> ActivateFetched();
  RemoteConfigValue GetValue(const std::string& key) const;
  std::vector<std::string> Keys() const;

  // How many analytics calls reached the SDK (for tests).
  int LoggedEvents() const { return loggedEvents_; }

 private:
  void Later(std::function<void()> fn);
  std::string SettingsPath() const;
  std::string RemotePath() const;
  std::string Token();
  void SaveSettings();
  void Record(const nlohmann::json& entry, const std::string& line);

  ServiceContext ctx_;
  nlohmann::json settings_;  // loaded on first use
  bool loaded_ = false;
  nlohmann::json& S();

  engine::Behaviour timer_;  // owns the delayed answers; they drop when the app closes
  bool collection_ = false;
  int loggedEvents_ = 0;
  std::function<void(const std::string&)> onToken_;
  std::function<void(const FirebaseMessage&)> onMessage_;
  std::function<void(const std::string&)> onLink_;
  std::vector<FirebaseMessage> pendingMessages_;
  std::vector<std::string> pendingLinks_;
  std::optional<std::map<std::string, std::string>> fetched_, active_;
};

}  // namespace kinwell::services
