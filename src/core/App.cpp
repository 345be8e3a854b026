/*
 * Brings up the Firebase and Facebook wrappers at launch and, once both waits have finished, runs
 * the actions named in the completion list. Awake subscribes to the token and consent events
 * before it starts the wrappers, so that what they raise early finds its handler. A token that
 * comes without consent is held under a mutex and handed to AppsFlyer when consent is given.
 * OnDestroy ends the subscriptions and, through alive_, keeps a late wait from completing.
 */
#include "core/App.h"

#include <atomic>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analytics/facebook/FacebookApplication.h"
#include "analytics/firebase/FirebaseApplication.h"
#include "analytics/firebase/RemoteConfig.h"
#include "analytics/mediator/AnalyticsConsent.h"
#include "engine/runtime.h"
#include "services/appsflyer/AppsFlyerService.h"

using Tessaro::Analytics::Runtime::AnalyticsConsent;
using Tessaro::Facebook::Runtime::FacebookApplication;
using Tessaro::Firebase::Runtime::FirebaseApplication;
using Tessaro::Firebase::Runtime::RemoteConfig;
using Tessaro::ModuleAdapters::Runtime::StatusInitialize;

// Two entries a.b and c.d give [a.b,c.d] and an empty list gives []. Nothing is quoted or escaped.
ListenerList::operator std::string() const {
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out.push_back(',');
    out.append(entries[i]);
  }
  out.push_back(']');
  return out;
}

void from_json(const nlohmann::json& j, ListenerList& l) {
  l.entries = j.get<std::vector<std::string>>();
}

void App::Awake() {
  kinwell::engine::Log().Warning("Start App initialize");
  gameObject->dontDestroyOnLoad = true;

  appsFlyer_ = kinwell::services::FindService<kinwell::services::AppsFlyerService>();
  tokenSub_ = FirebaseApplication::TokenReceived.Add(
      [this](const auto& args) { FirebaseApplicationOnTokenReceived(args); });
  consentSub_ = AnalyticsConsent::Changed.Add([this](bool on) { OnAnalyticsConsentChanged(on); });
  FirebaseApplication::Awake();
  FacebookApplication::BeginInitializee();

  // Join the two waits: the second to finish runs the completion (both on the main thread).
  alive_ = std::make_shared<bool>(true);
  // Held weakly: OnDestroy drops the owning pointer, so a wait that ends after it finds this
  // expired and leaves the App alone.
  std::weak_ptr<bool> alive = alive_;
  auto remaining = std::make_shared<int>(2);
  // The status is not looked at, so a service that reports a failure still counts as finished and
  // cannot block the completion.
  auto joined = [this, alive, remaining](StatusInitialize) {
    if (--*remaining == 0 && !alive.expired()) CompleteInitialize();
  };
  FirebaseApplication::WaitInitialize(joined);
  FacebookApplication::WaitInitialize(joined);
}

void App::CompleteInitialize() {
  kinwell::engine::Log().Warning("Complete App initialize");
  FirebaseApplication::CanReceiveMessages();
  FacebookApplication::SetAutoLogAppEventsEnabled(
      RemoteConfig::GetBool("facebookAutoEvents", false));
  InvokeListeners();
}

// Splits each entry at its first dot, the class before it and the action after it. An entry that
// cannot be run is logged and passed over, so those after it still get their turn.
void App::InvokeListeners() {
  auto* scene = kinwell::engine::ActiveScene();
  for (const auto& entry : _onCompleteInitialize.entries) {
    const auto dot = entry.find('.');
    const auto* info = dot == std::string::npos
                           ? nullptr
                           : kinwell::engine::ClassRegistry::Get().Find(entry.substr(0, dot));
    const auto* action = info ? info->FindAction(entry.substr(dot + 1)) : nullptr;
    if (!action || action->arity != 0) {
      kinwell::engine::Log().Warning(
          fmt::format("_onCompleteInitialize: no action {} without arguments", entry));
      continue;
    }
    // With no active scene the list stays empty and the entry ends in the warning below.
    auto live = scene ? scene->FindByClass(info->name) : std::vector<kinwell::engine::Component*>{};
    if (live.empty()) {
      kinwell::engine::Log().Warning(fmt::format("_onCompleteInitialize: no live {}", info->name));
      continue;
    }
    action->invoke(info->self(live.front()), {});
  }
}

void App::FirebaseApplicationOnTokenReceived(
    const Tessaro::Firebase::Runtime::TokenReceivedEventArgs& args) {
  // Under the lock, so a consent given meanwhile either sees the held token or is seen here.
  std::lock_guard lock(tokenMu_);
  if (!AnalyticsConsent::Granted()) {
    // A newer token replaces the held one, so at most one waits for consent.
    heldToken_ = args.Token;
    return;
  }
  if (appsFlyer_) appsFlyer_->UpdateServerUninstallToken(args.Token);
}

void App::OnAnalyticsConsentChanged(bool granted) {
  FirebaseApplication::ApplyConsent(granted);
  FacebookApplication::ApplyConsent(granted);
  if (!granted) return;
  std::lock_guard lock(tokenMu_);
  // Sent and cleared under one lock, so a held token goes out once. Without the AppsFlyer service
  // it is dropped.
  if (!heldToken_.empty() && appsFlyer_) appsFlyer_->UpdateServerUninstallToken(heldToken_);
  heldToken_.clear();
}

void App::OnDestroy() {
  // Zero stands for no subscription, so a second call removes nothing.
  if (tokenSub_) FirebaseApplication::TokenReceived.Remove(tokenSub_);
  tokenSub_ = 0;
  if (consentSub_) AnalyticsConsent::Changed.Remove(consentSub_);
  consentSub_ = 0;
  alive_.reset();
  // The app closes, which ends its process: the wrappers start afresh on the next launch.
  FirebaseApplication::ResetForNewProcess();
  FacebookApplication::ResetForNewProcess();
  AnalyticsConsent::ResetForNewProcess();
}

// The listener list shows as its entries; the generic text form would quote it.
template <>
std::string kinwell::engine::FieldToText<ListenerList>(const ListenerList& v) {
  return std::string(v);
}

KINWELL_CLASS_TABLE(App, .Field("_onCompleteInitialize", &App::_onCompleteInitialize))
