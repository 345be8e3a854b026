#pragma once
// The user's analytics consent as the SDK wrappers see it. While it is off they hand
// nothing to an SDK that would leave the device; the bootstrap starts and stops them when
// it changes. The privacy panel switches it through the mediator (SetEnable).
#include <atomic>

#include "analytics/firebase/Signals.h"

namespace Tessaro::Analytics::Runtime {

class AnalyticsConsent {
 public:
  // Any thread (the messaging token may arrive on the SDK's own).
  static bool Granted() { return _granted.load(); }
  // Main thread; raises Changed when the value changes.
  static void Set(bool granted);
  static ModuleAdapters::Runtime::Event<bool> Changed;
  // A new process starts with the stored default (on) until the panel applies the choice.
  static void ResetForNewProcess() { _granted = true; }

 private:
  static std::atomic<bool> _granted;
};

}  // namespace Tessaro::Analytics::Runtime
