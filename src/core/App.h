#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"

namespace kinwell::services {
class AppsFlyerService;
}
namespace Tessaro::Firebase::Runtime {
struct TokenReceivedEventArgs;
}

// Listeners of a completion hook, set in the layout as "Object.Action" texts: Object is a
// class with one live instance, Action one of its public actions without arguments.
struct ListenerList {
  std::vector<std::string> entries;
  explicit operator std::string() const;
};
void from_json(const nlohmann::json& j, ListenerList& l);

// The bootstrap object: brings up the outside services and runs a completion hook.
class App : public kinwell::engine::Component {
  KINWELL_COMPONENT(App)
 public:
  void Awake() override;
  void OnDestroy() override;
  // Both service waits have finished (on the main thread).
  void CompleteInitialize();
  // Runs on whatever thread the Firebase wrapper raises the token on: touches no app state.
  // Without consent the token is kept here (in memory only) until consent is given.
  void FirebaseApplicationOnTokenReceived(
      const Tessaro::Firebase::Runtime::TokenReceivedEventArgs& args);
  // The privacy choice changed: the outside services start or stop sending from now.
  void OnAnalyticsConsentChanged(bool granted);

  ListenerList _onCompleteInitialize;

 private:
  void InvokeListeners();
  kinwell::services::AppsFlyerService* appsFlyer_ = nullptr;
  uint64_t tokenSub_ = 0;
  uint64_t consentSub_ = 0;
  std::mutex tokenMu_;
  std::string heldToken_;  // guarded by tokenMu_
  std::shared_ptr<bool> alive_;
};
