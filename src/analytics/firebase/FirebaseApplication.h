#pragma once
// Brings the Firebase SDK up once per launch and hands its services out without making
// the main thread wait: waits run on workers, continuations come back through the frame loop.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "analytics/firebase/RemoteConfig.h"
#include "analytics/firebase/Signals.h"
#include "analytics/firebase/StatusInitialize.h"

namespace Tessaro::Firebase::Runtime {

using ModuleAdapters::Runtime::StatusInitialize;

struct TokenReceivedEventArgs {
  std::string Token;
};
struct MessageReceivedEventArgs {
  std::string From;
  std::string Text;
};
struct ReceivedDynamicLinkEventArgs {
  std::string Url;
};

class FirebaseApplication {
 public:
  // The start operation: once per launch.
  static void Awake();
  static void Initialize();
  // `done` runs on the main thread with the outcome; at once when it is already known.
  static void WaitInitialize(std::function<void(StatusInitialize)> done);
  static void WaitCheckDependencies(std::function<void()> done);
  static StatusInitialize Status() { return _status.load(); }
  static bool IsCheckDependenciesComplete() { return _resetEventCheckDependencies.IsSet(); }

  static void CanReceiveMessages();
  static void CanReceiveDynamicLinks();
  static void ReInitialize();

  // Consent on: collection is enabled once the default app is there. Off: it is disabled.
  static void ApplyConsent(bool granted);

  // Dropped while consent is off (checked when they reach the SDK).
  static void SetUserProperty(const std::string& key, const std::string& value);
  static void SetUserId(const std::string& id);
  static void LogException(const std::string& exception);
  static void LogError(const std::string& error);

  static ModuleAdapters::Runtime::Event<TokenReceivedEventArgs> TokenReceived;
  static ModuleAdapters::Runtime::Event<MessageReceivedEventArgs> MessageReceived;
  static ModuleAdapters::Runtime::Event<ReceivedDynamicLinkEventArgs> DynamicLinkReceived;
  static ModuleAdapters::Runtime::Event<> ReInitializeInvoke;

  static bool IsStartedReceiveMessages() { return _isStartedReceiveMessages; }
  static bool IsStartReceiveDynamicLinks() { return _isStartReceiveDynamicLinks; }
  static bool IsAwake() { return _isAwake; }

  // Forget the run: the app closed, which ends its process. Waits still pending are dropped.
  static void ResetForNewProcess();

 private:
  static void AfterDependencies(uint64_t run, bool ok);
  static void Finish(uint64_t run, bool ok);
  static void StartReceiveMessages();
  static void StartReceiveDynamicLinks();
  static void EnableCollection(bool on);

  static std::atomic<StatusInitialize> _status;
  static bool _isAwake;
  static ModuleAdapters::Runtime::ManualResetEvent _resetEventCheckDependencies;
  static ModuleAdapters::Runtime::ManualResetEvent _resetEventWaitInitialize;
  static bool _isCanReceiveMessages, _isCanReceiveDynamicLinks;
  static bool _isStartedReceiveMessages, _isStartReceiveDynamicLinks;
  static std::optional<RemoteConfig> _remoteConfig;
  static uint64_t _run;  // the current initialisation run; stale continuations check it
  static bool _dependenciesOk;
  static bool _collectionWanted, _collectionOn;
};

// Logs the wrapper's token and message events for diagnostics (never the token itself).
}  // namespace Tessaro::Firebase::Runtime
