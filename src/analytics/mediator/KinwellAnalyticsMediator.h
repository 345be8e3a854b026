#pragma once
#include "analytics/mediator/BaseAnalyticsMediator.h"

// The app's mediator: Firebase first, then Facebook. Other code calls it through
// KinwellAnalyticsMediator::Instance (null while the app has none).
class KinwellAnalyticsMediator
    : public Tessaro::Analytics::Runtime::BaseAnalyticsMediatorOf<KinwellAnalyticsMediator> {
  KINWELL_COMPONENT(KinwellAnalyticsMediator)
 public:
  // Layout and script helper: begins and completes a standard event with no fields.
  void SendEvent(int baseEvent);

 protected:
  std::vector<std::unique_ptr<Tessaro::Analytics::Runtime::IAnalytics>> SupportAnalytics() override;
};
