/*
 * Chooses the app's back-ends and exposes the mediator to layouts and scripts by name. The base
 * class takes the list at Awake and does the forwarding.
 */
#include "analytics/mediator/KinwellAnalyticsMediator.h"

#include <fmt/format.h>

#include "analytics/facebook/FacebookAnalytics.h"
#include "analytics/firebase/FirebaseAnalytics.h"
#include "engine/runtime.h"

using namespace Tessaro::Analytics::Runtime;

std::vector<std::unique_ptr<IAnalytics>> KinwellAnalyticsMediator::SupportAnalytics() {
  std::vector<std::unique_ptr<IAnalytics>> out;
  out.push_back(std::make_unique<Tessaro::Firebase::Runtime::Analytics::FirebaseAnalytics>(
      EventPriority::Normal));
  out.push_back(std::make_unique<Tessaro::Facebook::Runtime::Analytics::FacebookAnalytics>(
      EventPriority::Normal));
  return out;
}

void KinwellAnalyticsMediator::SendEvent(int baseEvent) {
  // The number comes from a layout or script, so it is checked before the cast. SelectContent is
  // the upper bound: an enumerator placed after it would be refused here.
  if (baseEvent < 0 || baseEvent > static_cast<int>(BaseEvents::SelectContent)) {
    kinwell::engine::Log().Warning(fmt::format("SendEvent: no standard event {}", baseEvent));
    return;
  }
  BeginEvent(static_cast<BaseEvents>(baseEvent)).CompleteBuild();
}

using K = KinwellAnalyticsMediator;
using TextAction = void (K::*)(const std::string&);
using TwoTextAction = void (K::*)(const std::string&, const std::string&);
using NoArgAction = void (K::*)();

// The inherited methods are cast because their pointers have the base class's type, and
// BeginEvent's kind of overloading would be ambiguous by name alone. SendEvent is declared in this
// class and needs no cast.
KINWELL_CLASS_TABLE(KinwellAnalyticsMediator,
                    .Field("IsEnable", static_cast<bool K::*>(&K::IsEnable))
                        .Action("SingUp", static_cast<TextAction>(&K::SingUp))
                        .Action("SendEvent", &K::SendEvent)
                        .Action("PushCurrentScreen", static_cast<TextAction>(&K::PushCurrentScreen))
                        .Action("ClearAndSetScreen", static_cast<TextAction>(&K::ClearAndSetScreen))
                        .Action("ReplaceCurrentScreen",
                                static_cast<TwoTextAction>(&K::ReplaceCurrentScreen))
                        .Action("ToBackScreen", static_cast<NoArgAction>(&K::ToBackScreen)))
