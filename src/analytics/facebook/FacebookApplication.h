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
  // The app's wish for the SDK's automatic events; it reaches the SDK only with consent.
  static void SetAutoLogAppEventsEnabled(bool on);
  // Consent on: the activation and deferred link held back since init go out, and the
  // automatic events get the app's wish. Off: automatic events that were on go off.
  static void ApplyConsent(bool granted);

  // The pairs of a deferred link's query: from the first "?" (after a path or right after
  // the host) to the fragment, which is dropped; keys and values percent-decoded, "+" as a
  // space (a value that would not decode to UTF-8 stays as it stood); a later pair with the
  // same key replaces an earlier one. Nothing when the link has no query.
  static std::optional<std::map<std::string, std::string>> ParseDeepLinkQuery(
      const std::string& url);

  static void ResetForNewProcess();

 private:
  // Records the launch and asks for the deferred link, once per run.
  static void Activate();

  static std::atomic<StatusInitialize> _status;
  static ModuleAdapters::Runtime::ManualResetEvent _waitInitializeEvent;
  static bool _activationDue, _activated;
  static std::optional<bool> _autoLogWanted;
  static bool _autoLogOn;
};

}  // namespace Tessaro::Facebook::Runtime
