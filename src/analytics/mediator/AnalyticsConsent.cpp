/*
 * Keeps the consent flag and announces changes; the atomic exchange makes repeating the same value
 * raise no event.
 */
#include "analytics/mediator/AnalyticsConsent.h"

namespace Tessaro::Analytics::Runtime {

std::atomic<bool> AnalyticsConsent::_granted{true};
ModuleAdapters::Runtime::Event<bool> AnalyticsConsent::Changed;

void AnalyticsConsent::Set(bool granted) {
  if (_granted.exchange(granted) != granted) Changed.Invoke(granted);
}

}  // namespace Tessaro::Analytics::Runtime
