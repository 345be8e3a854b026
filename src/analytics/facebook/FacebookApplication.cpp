#include "analytics/facebook/FacebookApplication.h"

#include "analytics/mediator/BaseAnalyticsMediator.h"
#include "engine/loop.h"
#include "engine/runtime.h"
#include "engine/workers.h"
#include "services/facebook/FacebookService.h"

namespace Tessaro::Facebook::Runtime {
namespace eng = kinwell::engine;
using kinwell::services::FacebookService;
using Tessaro::Analytics::Runtime::BaseAnalyticsMediator;
using Tessaro::Analytics::Runtime::BaseEvents;

std::atomic<StatusInitialize> FacebookApplication::_status{StatusInitialize::Wait};
ModuleAdapters::Runtime::ManualResetEvent FacebookApplication::_waitInitializeEvent;

namespace {
FacebookService* Sdk() { return kinwell::services::FindService<FacebookService>(); }
}  // namespace

void FacebookApplication::BeginInitializee() {
  _waitInitializeEvent.Reset();
  if (auto* sdk = Sdk()) sdk->Init(&OnInitComplete, &OnHideUnity);
  else OnInitComplete();  // no SDK: reported as not initialised
}

void FacebookApplication::OnInitComplete() {
  auto* sdk = Sdk();
  if (sdk && sdk->IsInitialized()) {
    sdk->ActivateApp();
    sdk->FetchDeferredAppLinkData([](const std::string& url) {
      AppLinkResult r;
      if (!url.empty()) r.Url = url;
      FacebookDeepLinkCallback(r);
    });
    _status = StatusInitialize::Success;
  } else {
    eng::Log().Info("Failed to Initialize the Facebook SDK");
    _status = StatusInitialize::Failed;
  }
  _waitInitializeEvent.Set();
}

void FacebookApplication::OnHideUnity(bool isGameShown) {
  // The SDK's own screens cover the app: its game time stands still meanwhile.
  eng::Runtime::Current().loop->timeScale = isGameShown ? 1.0f : 0.0f;
}

void FacebookApplication::WaitInitialize(std::function<void(StatusInitialize)> done) {
  ModuleAdapters::Runtime::WaitOnWorker(_waitInitializeEvent,
                                        [done = std::move(done)] { done(Status()); });
}

std::optional<std::map<std::string, std::string>> FacebookApplication::ParseDeepLinkQuery(
    const std::string& url) {
  const auto at = url.find("/?");
  if (at == std::string::npos) return std::nullopt;
  std::map<std::string, std::string> pairs;
  std::string key, buffer;
  for (size_t i = at + 2; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '&') {
      pairs[key] = buffer;
      key.clear();
      buffer.clear();
    } else if (c == '=') {
      key = std::move(buffer);
      buffer.clear();
    } else {
      buffer += c;
    }
  }
  if (!key.empty() || !buffer.empty()) pairs[key] = buffer;
  return pairs;
}

void FacebookApplication::FacebookDeepLinkCallback(const AppLinkResult& result) {
  if (!result.Url || result.Url->empty()) return;
  auto pairs = ParseDeepLinkQuery(*result.Url);
  if (!pairs || pairs->empty()) return;
  auto* mediator = BaseAnalyticsMediator::Instance;
  if (!mediator) return;
  auto find = [&](const char* k) -> std::optional<std::string> {
    auto it = pairs->find(k);
    if (it == pairs->end()) return std::nullopt;
    return it->second;
  };
  mediator->BeginEvent(BaseEvents::OpenApp)
      .AddUTM(find("utm_source"), find("utm_medium"), find("utm_campaign"))
      .CompleteBuild();
}

void FacebookApplication::SetAutoLogAppEventsEnabled(bool on) {
  if (auto* sdk = Sdk()) sdk->SetAutoLogAppEventsEnabled(on);
}

void FacebookApplication::ResetForNewProcess() {
  _status = StatusInitialize::Wait;
  _waitInitializeEvent.Clear();
  eng::WaitForWorkers();
}

}  // namespace Tessaro::Facebook::Runtime
