/*
 * Owns the back-ends of the one live mediator and passes sign-ups, events and screen names to them
 * in list order. Awake claims the shared static state and fills it; only the instance that claimed
 * it updates or clears it. An event gathers one part per back-end in a pooled list, and completing
 * it wakes Update, which runs until no enabled back-end holds events.
 */
#include "analytics/mediator/BaseAnalyticsMediator.h"

#include "analytics/mediator/AnalyticsConsent.h"
#include "engine/runtime.h"

namespace Tessaro::Analytics::Runtime {

BaseAnalyticsMediator* BaseAnalyticsMediator::Instance = nullptr;
std::vector<std::unique_ptr<IAnalytics>> BaseAnalyticsMediator::_analytics;
// Raw pointers into _analytics, so the two must be filled and cleared together.
std::unordered_map<std::type_index, IAnalytics*> BaseAnalyticsMediator::_analyticsesDict;
std::vector<std::string> BaseAnalyticsMediator::_views;

// Zeroing the count and dropping the list keeps the destructor from deleting events already
// completed.
void AnalyticsMediatorEvent::CompleteBuild() {
  for (int i = 0; i < _eventsCount; ++i) (*_events)[i]->CompleteBuild();
  _eventsCount = 0;
  Pool::ReleaseRef(_events);
  if (auto* m = BaseAnalyticsMediator::Instance) m->RequestUpdates();
}

void BaseAnalyticsMediator::Awake() {
  // A second mediator removes itself before it touches the shared lists.
  if (Instance && Instance != this) {
    if (auto* scene = kinwell::engine::ActiveScene()) scene->Destroy(gameObject);
    return;
  }
  Instance = this;
  gameObject->dontDestroyOnLoad = true;
  BindInstance();

  auto supplied = SupportAnalytics();
  _analyticsesDict.clear();
  _analyticsesDict.reserve(supplied.size());
  _analytics.clear();
  _analytics.resize(supplied.size());
  for (size_t i = 0; i < supplied.size(); ++i) {
    _analytics[i] = std::move(supplied[i]);
    IAnalytics& a = *_analytics[i];
    // Keyed by the concrete type, so Get finds a back-end only under its exact class, not a base.
    _analyticsesDict[std::type_index(typeid(a))] = &a;
  }
  IsEnable = true;
  wantsUpdate = true;
}

void BaseAnalyticsMediator::Update() {
  if (Instance != this) return;
  bool holding = false;
  for (auto& a : _analytics) {
    if (!a->IsEnable()) continue;
    a->OnUpdate();
    holding = holding || a->HoldsEvents();
  }
  wantsUpdate = holding;
}

void BaseAnalyticsMediator::OnDestroy() {
  if (Instance != this) return;
  // The app is closing: the run's back-ends and screens go with it.
  UnbindInstance();
  Instance = nullptr;
  _analyticsesDict.clear();
  _analytics.clear();
  _views.clear();
}

void BaseAnalyticsMediator::SetEnable(bool on) {
  IsEnable = on;
  // A "no" also covers what was completed before it but has not gone out yet.
  if (!on)
    for (auto& a : _analytics) a->DiscardHeld();
  AnalyticsConsent::Set(on);
}

void BaseAnalyticsMediator::SingUp(const std::string& method) {
  if (!IsEnable) return;
  for (auto& a : _analytics) a->SingUp(method);
}

AnalyticsMediatorEvent BaseAnalyticsMediator::BeginEvent(const std::string& name) {
  auto* list = AnalyticsMediatorEvent::Pool::Get();
  // While the switch is off the list stays empty, and the builder's calls then do nothing.
  if (IsEnable)
    for (auto& a : _analytics)
      if (auto* e = a->BeginEvent(name)) list->push_back(e);
  return AnalyticsMediatorEvent(list);
}

AnalyticsMediatorEvent BaseAnalyticsMediator::BeginEvent(BaseEvents name) {
  auto* list = AnalyticsMediatorEvent::Pool::Get();
  if (IsEnable)
    for (auto& a : _analytics)
      if (a->IsEnable())
        if (auto* e = a->BeginEvent(name)) list->push_back(e);
  return AnalyticsMediatorEvent(list);
}

void BaseAnalyticsMediator::Report(const std::string& screenName) {
  if (!IsEnable) return;
  for (auto& a : _analytics)
    if (a->IsEnable()) a->PushCurrentScreen(screenName);
}

void BaseAnalyticsMediator::PushCurrentScreen(const std::string& screenName) {
  // The stack is kept even while reporting is off; Report alone checks the switch.
  _views.push_back(screenName);
  Report(screenName);
}

void BaseAnalyticsMediator::ClearAndSetScreen(const std::string& screenName) {
  _views.clear();
  _views.push_back(screenName);
  Report(screenName);
}

void BaseAnalyticsMediator::ReplaceCurrentScreen(const std::string& last,
                                                 const std::string& screenName) {
  // With Home, Shop on the stack, replacing Shop by Cart gives Home, Cart; if Shop is not on top,
  // Cart is simply added.
  if (!_views.empty() && _views.back() == last) _views.pop_back();
  _views.push_back(screenName);
  Report(screenName);
}

void BaseAnalyticsMediator::ToBackScreen() {
  if (_views.empty()) return;
  // Taken before the pop, which destroys the string. Home, Shop reports Home; Home alone reports
  // Home and leaves the stack empty.
  const std::string popped = std::move(_views.back());
  _views.pop_back();
  // Going back shows the screen underneath; with none left, the one just left is reported.
  Report(_views.empty() ? popped : _views.back());
}

}  // namespace Tessaro::Analytics::Runtime
