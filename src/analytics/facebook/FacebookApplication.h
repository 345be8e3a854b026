#pragma once
// Initialises the Facebook SDK once, reports the outcome, activates app events and reads
// the deferred deep link the user may have arrived through.
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "analytics/firebase/Signals.h"
#include "analytics/firebase/StatusInitialize.h"

namespace Tessaro::Facebook::Runtime {

using ModuleAdapters::Runtime::StatusInitialize;

struct AppLinkResult {
  std::optional<std::string> Url;
};

class FacebookApplication {
 public:
  static void BeginInitializee();
  // `done` runs on the main thread once the SDK has reported (after a worker's wait).
  static void WaitInitialize(std::function<void(StatusInitialize)> done);
  static StatusInitialize Status() { return _status.load(); }

  static void OnInitComplete();
  static void OnHideUnity(bool isGameShown);
  static void FacebookDeepLinkCallback(const AppLinkResult& result);
  static void SetAutoLogAppEventsEnabled(bool on);

  // The pairs of a deferred link's query (after the first "/?"), values as they stand;
  // nothing when the link has no "/?".
  static std::optional<std::map<std::string, std::string>> ParseDeepLinkQuery(const std::string& url);

  static void ResetForNewProcess();

 private:
  static std::atomic<StatusInitialize> _status;
  static ModuleAdapters::Runtime::ManualResetEvent _waitInitializeEvent;
};

}  // namespace Tessaro::Facebook::Runtime
