/*
 * Runs the Firebase start as a chain: dependency check, remote config fetch, messaging permission,
 * then Finish, which publishes the outcome and opens the subscriptions asked for so far. Two
 * events mark the way, one set after the dependency check and one at the end, and callers' work
 * waits on whichever it needs. A run number is captured by the chain's callbacks, so those of a
 * superseded run do nothing. User data and analytics collection also pass a consent check before
 * they reach the SDK.
 */
#include "analytics/firebase/FirebaseApplication.h"

#include <fmt/format.h>

#include "analytics/mediator/AnalyticsConsent.h"
#include "engine/runtime.h"
#include "engine/workers.h"
#include "services/firebase/FirebaseService.h"

namespace Tessaro::Firebase::Runtime {
namespace eng = kinwell::engine;
using kinwell::services::FirebaseService;
using Tessaro::Analytics::Runtime::AnalyticsConsent;

std::atomic<StatusInitialize> FirebaseApplication::_status{StatusInitialize::Wait};
bool FirebaseApplication::_isAwake = false;
ModuleAdapters::Runtime::ManualResetEvent FirebaseApplication::_resetEventCheckDependencies;
ModuleAdapters::Runtime::ManualResetEvent FirebaseApplication::_resetEventWaitInitialize;
bool FirebaseApplication::_isCanReceiveMessages = false;
bool FirebaseApplication::_isCanReceiveDynamicLinks = false;
bool FirebaseApplication::_isStartedReceiveMessages = false;
bool FirebaseApplication::_isStartReceiveDynamicLinks = false;
std::optional<RemoteConfig> FirebaseApplication::_remoteConfig;
uint64_t FirebaseApplication::_run = 0;
bool FirebaseApplication::_dependenciesOk = false;
// _collectionWanted says the default app was obtained, so collection may be enabled once consent
// allows; _collectionOn is the last setting actually sent to the SDK. ApplyConsent compares the
// two to send changes only.
bool FirebaseApplication::_collectionWanted = false;
bool FirebaseApplication::_collectionOn = false;
ModuleAdapters::Runtime::Event<TokenReceivedEventArgs> FirebaseApplication::TokenReceived;
ModuleAdapters::Runtime::Event<MessageReceivedEventArgs> FirebaseApplication::MessageReceived;
ModuleAdapters::Runtime::Event<ReceivedDynamicLinkEventArgs>
    FirebaseApplication::DynamicLinkReceived;
ModuleAdapters::Runtime::Event<> FirebaseApplication::ReInitializeInvoke;

namespace {
// Looked up afresh at each use, and null when the service is absent, so callers test the result.
FirebaseService* Sdk() { return kinwell::services::FindService<FirebaseService>(); }
}  // namespace

void FirebaseApplication::Awake() {
  eng::Log().Info("FireBaseApplication::Awake");
  eng::Log().Info(fmt::format("Status: {}", ModuleAdapters::Runtime::ToString(Status())));
  if (_isAwake) return;
  _isAwake = true;
  Initialize();
}

// Also sets _isAwake, so an Awake that follows a direct call does not start a second run. Status
// and both events go back to waiting before the new run begins; otherwise callers would take the
// previous run's outcome for this one.
void FirebaseApplication::Initialize() {
  _isAwake = true;
  _status = StatusInitialize::Wait;
  _resetEventCheckDependencies.Reset();
  _resetEventWaitInitialize.Reset();
  const uint64_t run = ++_run;
  _dependenciesOk = false;

  _remoteConfig = RemoteConfig::LoadAsset();
  // Seeds the values so that getters have something to return before the fetch; on a repeated run,
  // values already held stay.
  if (_remoteConfig) _remoteConfig->ResetToDefault();

  auto* sdk = Sdk();
  const bool started =
      sdk && sdk->CheckAndFixDependenciesAsync([run](kinwell::services::DependencyStatus s) {
        // Example: a callback started in run 1 that arrives after _run became 2 returns here and
        // leaves the newer run's state alone.
        if (run != _run) return;
        auto* now = Sdk();
        kinwell::engine::Result<> instance =
            now ? now->DefaultInstance() : kinwell::engine::Fail("not available");
        if (!instance) {
          eng::Log().Error(fmt::format("Firebase app: {}", instance.error()));
        } else {
          _collectionWanted = true;
          // Without consent only the wish is recorded; ApplyConsent(true) enables collection
          // later.
          if (AnalyticsConsent::Granted()) EnableCollection(true);
        }
        // Written before the event is set, because the continuation released by that event reads
        // it. The status s alone decides it; a missing default app is only logged.
        _dependenciesOk = s == kinwell::services::DependencyStatus::Available;
        if (!_dependenciesOk)
          eng::Log().Error(fmt::format("Could not resolve all Firebase dependencies: {}",
                                       kinwell::services::ToString(s)));
        _resetEventCheckDependencies.Set();
      });
  // No callback will come in this case, so the event is set here with a failed result; otherwise
  // everything waiting on the check would hang.
  if (!started) {
    eng::Log().Error("Firebase dependency check could not be started");
    _dependenciesOk = false;
    _resetEventCheckDependencies.Set();
  }
  ModuleAdapters::Runtime::WaitOnWorker(_resetEventCheckDependencies, [run] {
    if (run == _run) AfterDependencies(run, _dependenciesOk);
  });
}

// A failed check ends the run without fetching or asking for permission. Otherwise the permission
// request is passed to the fetch as its continuation, or runs at once when there is no remote
// config.
void FirebaseApplication::AfterDependencies(uint64_t run, bool ok) {
  if (!ok) {
    if (_remoteConfig) _remoteConfig->ResetToDefault();
    Finish(run, false);
    return;
  }
  auto requestPermission = [run] {
    if (run != _run) return;
    auto* sdk = Sdk();
    if (!sdk) {
      eng::Log().Error("Messaging permission: the service is not available");
      // Messaging is optional to the outcome: with the dependencies in place, a missing service or
      // a refused permission is logged and the run still succeeds.
      Finish(run, true);
      return;
    }
    sdk->RequestPermissionAsync([run](bool granted, std::string error) {
      if (run != _run) return;
      if (!granted) eng::Log().Error(fmt::format("Messaging permission: {}", error));
      Finish(run, true);
    });
  };
  if (_remoteConfig) _remoteConfig->FetchNext(requestPermission);
  else requestPermission();
}

// The status is stored before the event is set because released waiters read Status().
// Subscriptions requested during the wait start here, whether the run succeeded or failed.
void FirebaseApplication::Finish(uint64_t run, bool ok) {
  if (run != _run) return;
  _status = ok ? StatusInitialize::Success : StatusInitialize::Failed;
  _resetEventWaitInitialize.Set();
  if (_isCanReceiveMessages) StartReceiveMessages();
  if (_isCanReceiveDynamicLinks) StartReceiveDynamicLinks();
}

void FirebaseApplication::WaitInitialize(std::function<void(StatusInitialize)> done) {
  const auto s = Status();
  if (s != StatusInitialize::Wait) {
    done(s);
    return;
  }
  // Status() is read when the continuation runs; at this point it is still Wait.
  ModuleAdapters::Runtime::WaitOnWorker(_resetEventWaitInitialize,
                                        [done = std::move(done)] { done(Status()); });
}

// The event is set after a failed check too, so `done` means the check is over, not that it
// passed.
void FirebaseApplication::WaitCheckDependencies(std::function<void()> done) {
  if (_resetEventCheckDependencies.IsSet()) {
    done();
    return;
  }
  ModuleAdapters::Runtime::WaitOnWorker(_resetEventCheckDependencies, std::move(done));
}

// The request is remembered: during the wait Finish picks it up, afterwards the subscription
// starts at once. It also survives ReInitialize, whose Finish subscribes again.
void FirebaseApplication::CanReceiveMessages() {
  _isCanReceiveMessages = true;
  if (Status() != StatusInitialize::Wait) StartReceiveMessages();
}

void FirebaseApplication::CanReceiveDynamicLinks() {
  _isCanReceiveDynamicLinks = true;
  if (Status() != StatusInitialize::Wait) StartReceiveDynamicLinks();
}

void FirebaseApplication::StartReceiveMessages() {
  if (_isStartedReceiveMessages) return;
  auto* sdk = Sdk();
  if (!sdk) {
    eng::Log().Error("Firebase messaging: the service is not available");
    return;
  }
  // Set only once the service is found, so a call that failed for lack of it can be repeated,
  // while a second successful call cannot subscribe twice.
  _isStartedReceiveMessages = true;
  sdk->SubscribeMessaging(
      [](const std::string& token) { TokenReceived.Invoke(TokenReceivedEventArgs{token}); },
      [](const kinwell::services::FirebaseMessage& m) {
        MessageReceived.Invoke(MessageReceivedEventArgs{m.from, m.text});
      });
}

void FirebaseApplication::StartReceiveDynamicLinks() {
  if (_isStartReceiveDynamicLinks) return;
  auto* sdk = Sdk();
  if (!sdk) {
    eng::Log().Error("Firebase dynamic links: the service is not available");
    return;
  }
  _isStartReceiveDynamicLinks = true;
  sdk->SubscribeDynamicLinks([](const std::string& url) {
    DynamicLinkReceived.Invoke(ReceivedDynamicLinkEventArgs{url});
  });
}

// Does nothing while a run is in progress. Existing subscriptions are dropped and their flags
// cleared first, since Finish would otherwise take them as still open and skip subscribing.
void FirebaseApplication::ReInitialize() {
  if (Status() == StatusInitialize::Wait) return;
  auto* sdk = Sdk();
  if (_isStartedReceiveMessages) {
    _isStartedReceiveMessages = false;
    if (sdk) sdk->UnsubscribeMessaging();
    else eng::Log().Error("Firebase messaging: the service is not available");
  }
  if (_isStartReceiveDynamicLinks) {
    _isStartReceiveDynamicLinks = false;
    if (sdk) sdk->UnsubscribeDynamicLinks();
  }
  Initialize();
  // Fired once the new run has been started, without waiting for its outcome.
  ReInitializeInvoke.Invoke();
}

void FirebaseApplication::EnableCollection(bool on) {
  auto* sdk = Sdk();
  if (!sdk) return;
  sdk->SetAnalyticsCollectionEnabled(on);
  // Left unchanged when the service is missing, so a later ApplyConsent still sees the difference
  // and tries again.
  _collectionOn = on;
}

void FirebaseApplication::ApplyConsent(bool granted) {
  // Reads as: when granted, act if wanted and not yet on; when refused, act if on. A second
  // refusal finds _collectionOn false and sends nothing.
  if (granted ? _collectionWanted && !_collectionOn : _collectionOn) EnableCollection(granted);
}

namespace {
// The SDK, when the user's consent lets anything go to it now.
FirebaseService* SdkWithConsent() { return AnalyticsConsent::Granted() ? Sdk() : nullptr; }
}  // namespace

void FirebaseApplication::SetUserProperty(const std::string& key, const std::string& value) {
  // The texts are captured by copy because the work may run after this call has returned.
  WaitCheckDependencies([key, value] {
    if (auto* sdk = SdkWithConsent()) sdk->SetUserProperty(key, value);
  });
}

void FirebaseApplication::SetUserId(const std::string& id) {
  WaitCheckDependencies([id] {
    if (auto* sdk = SdkWithConsent()) {
      sdk->SetUserId(id);
      sdk->CrashlyticsSetUserId(id);
    }
  });
}

void FirebaseApplication::LogException(const std::string& exception) {
  WaitCheckDependencies([exception] {
    if (auto* sdk = SdkWithConsent()) sdk->CrashlyticsLogException(exception);
  });
}

void FirebaseApplication::LogError(const std::string& error) {
  WaitCheckDependencies([error] {
    if (auto* sdk = SdkWithConsent()) sdk->CrashlyticsLog(error);
  });
}

void FirebaseApplication::ResetForNewProcess() {
  // Raising the run number first turns the chain's outstanding callbacks into no-ops before the
  // state they would touch is cleared.
  ++_run;
  _status = StatusInitialize::Wait;
  _isAwake = false;
  _resetEventCheckDependencies.Clear();
  _resetEventWaitInitialize.Clear();
  _isCanReceiveMessages = _isCanReceiveDynamicLinks = false;
  _isStartedReceiveMessages = _isStartReceiveDynamicLinks = false;
  _remoteConfig.reset();
  _dependenciesOk = false;
  _collectionWanted = _collectionOn = false;
  TokenReceived.Clear();
  MessageReceived.Clear();
  DynamicLinkReceived.Clear();
  ReInitializeInvoke.Clear();
  RemoteConfig::ClearValues();
  // Workers only hand continuations to the frame loop; let them finish before it goes.
  eng::WaitForWorkers();
}

}  // namespace Tessaro::Firebase::Runtime
