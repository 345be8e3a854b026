/*
 * Starts the Facebook SDK, holds back activation and automatic event logging until analytics
 * consent is given, and turns deep links into app-open events. BeginInitializee leads to
 * OnInitComplete, which records the outcome and releases those waiting in WaitInitialize. Consent
 * may come before or after that moment: wishes are kept in static flags, and ApplyConsent carries
 * out what is still pending. Deep links are parsed into pairs, and their UTM values go to the
 * analytics mediator.
 */
#include "analytics/facebook/FacebookApplication.h"

#include "analytics/mediator/AnalyticsConsent.h"
#include "analytics/mediator/BaseAnalyticsMediator.h"
#include "engine/loop.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "engine/workers.h"
#include "services/facebook/FacebookService.h"

namespace Tessaro::Facebook::Runtime {
namespace eng = kinwell::engine;
using kinwell::services::FacebookService;
using Tessaro::Analytics::Runtime::AnalyticsConsent;
using Tessaro::Analytics::Runtime::BaseAnalyticsMediator;
using Tessaro::Analytics::Runtime::BaseEvents;

std::atomic<StatusInitialize> FacebookApplication::_status{StatusInitialize::Wait};
ModuleAdapters::Runtime::ManualResetEvent FacebookApplication::_waitInitializeEvent;
// Set once the SDK is ready, while _activated tells that activation was done; the gap between them
// is the wait for consent.
bool FacebookApplication::_activationDue = false;
bool FacebookApplication::_activated = false;
// The last requested setting, empty if there was no request. It is kept apart from _autoLogOn so
// that a request made without consent is not forgotten.
std::optional<bool> FacebookApplication::_autoLogWanted;
bool FacebookApplication::_autoLogOn = false;

namespace {
FacebookService* Sdk() { return kinwell::services::FindService<FacebookService>(); }
}  // namespace

void FacebookApplication::BeginInitializee() {
  // Reset before Init, so that a completion arriving during the call is not wiped out afterwards.
  _waitInitializeEvent.Reset();
  _activationDue = _activated = false;
  if (auto* sdk = Sdk()) sdk->Init(&OnInitComplete, &OnHideUnity);
  else OnInitComplete();  // no SDK: reported as not initialised
}

void FacebookApplication::OnInitComplete() {
  auto* sdk = Sdk();
  if (sdk && sdk->IsInitialized()) {
    // Remembered even without consent, so that a later ApplyConsent(true) can activate.
    _activationDue = true;
    if (AnalyticsConsent::Granted()) Activate();
    _status = StatusInitialize::Success;
  } else {
    eng::Log().Info("Failed to Initialize the Facebook SDK");
    _status = StatusInitialize::Failed;
  }
  // The status is written first, because a released waiter reads Status() straight away.
  _waitInitializeEvent.Set();
}

void FacebookApplication::Activate() {
  auto* sdk = Sdk();
  if (_activated || !sdk) return;
  // Set before the SDK calls, so that a nested or repeated call returns early and activation
  // happens once per initialisation.
  _activated = true;
  sdk->ActivateApp();
  sdk->FetchDeferredAppLinkData([](const std::string& url) {
    AppLinkResult r;
    // An empty link leaves Url unset, which FacebookDeepLinkCallback takes as nothing to do.
    if (!url.empty()) r.Url = url;
    FacebookDeepLinkCallback(r);
  });
}

void FacebookApplication::OnHideUnity(bool isGameShown) {
  // The SDK's own screens cover the app: its game time stands still meanwhile.
  eng::Runtime::Current().loop->timeScale = isGameShown ? 1.0f : 0.0f;
}

void FacebookApplication::WaitInitialize(std::function<void(StatusInitialize)> done) {
  ModuleAdapters::Runtime::WaitOnWorker(_waitInitializeEvent,
                                        [done = std::move(done)] { done(Status()); });
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" and "+" decoded; a "%" not followed by two hex digits stays as it is.
std::string FormDecode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
               HexDigit(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A; the index then skips the two digits.
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  // If decoding yields broken UTF-8, the text is returned undecoded: a lone "%C3" stays "%C3".
  return kinwell::engine::IsValidUtf8(out) ? out : s;
}
}  // namespace

// Returns nullopt for a link without "?" and an empty map for one with nothing after it. "x?a=1&b"
// gives a = "1" and b = "". When a key repeats, the last value wins.
std::optional<std::map<std::string, std::string>> FacebookApplication::ParseDeepLinkQuery(
    const std::string& url) {
  // The fragment is cut first, so a "?" or "&" behind "#" is not read as part of the query.
  const std::string link = url.substr(0, url.find('#'));
  const auto at = link.find('?');
  if (at == std::string::npos) return std::nullopt;
  std::map<std::string, std::string> pairs;
  size_t from = at + 1;
  // from may equal the size, as after a trailing "&"; substr then yields an empty pair, which is
  // skipped, and the next step ends the loop.
  while (from <= link.size()) {
    size_t to = link.find('&', from);
    if (to == std::string::npos) to = link.size();
    const std::string pair = link.substr(from, to - from);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      // Decoding comes after splitting, so an encoded "%26" or "%3D" inside a value does not
      // separate pairs.
      pairs[FormDecode(pair.substr(0, eq))] =
          eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1));
    }
    from = to + 1;
  }
  return pairs;
}

void FacebookApplication::FacebookDeepLinkCallback(const AppLinkResult& result) {
  if (!result.Url || result.Url->empty()) return;
  auto pairs = ParseDeepLinkQuery(*result.Url);
  if (!pairs) return;
  // Keeps an absent key (nullopt) distinct from one present with an empty value.
  auto find = [&](const char* k) -> std::optional<std::string> {
    auto it = pairs->find(k);
    if (it == pairs->end()) return std::nullopt;
    return it->second;
  };
  const auto source = find("utm_source"), medium = find("utm_medium");
  const auto campaign = find("utm_campaign");
  // A link with pairs is an opening from a link, UTM values or not; one with none is not.
  if (pairs->empty()) return;
  auto* mediator = BaseAnalyticsMediator::Instance;
  if (!mediator) return;
  mediator->BeginEvent(BaseEvents::OpenApp).AddUTM(source, medium, campaign).CompleteBuild();
}

void FacebookApplication::SetAutoLogAppEventsEnabled(bool on) {
  // Recorded before the consent test, so that ApplyConsent can switch logging on later.
  _autoLogWanted = on;
  if (!AnalyticsConsent::Granted()) return;
  if (auto* sdk = Sdk()) sdk->SetAutoLogAppEventsEnabled(on);
  _autoLogOn = on;
}

void FacebookApplication::ApplyConsent(bool granted) {
  if (granted) {
    if (_activationDue) Activate();
    // Skipped if logging is already on, so repeated grants don't call the SDK again.
    if (_autoLogWanted.value_or(false) && !_autoLogOn) SetAutoLogAppEventsEnabled(true);
  } else if (_autoLogOn) {
    if (auto* sdk = Sdk()) sdk->SetAutoLogAppEventsEnabled(false);
    // _autoLogWanted stays set, so logging returns if consent is granted again.
    _autoLogOn = false;
  }
}

void FacebookApplication::ResetForNewProcess() {
  _status = StatusInitialize::Wait;
  _activationDue = _activated = _autoLogOn = false;
  _autoLogWanted.reset();
  _waitInitializeEvent.Clear();
  eng::WaitForWorkers();
}

}  // namespace Tessaro::Facebook::Runtime
