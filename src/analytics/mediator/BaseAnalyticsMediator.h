#pragma once
// The mediator: fans sign-ups, events and screens out to a fixed set of back-ends.
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "analytics/mediator/Analytics.h"
#include "analytics/mediator/AnalyticsMediatorEvent.h"
#include "engine/object.h"

namespace Tessaro::Analytics::Runtime {

class BaseAnalyticsMediator : public kinwell::engine::Component {
 public:
  static BaseAnalyticsMediator* Instance;

  // The global analytics switch; the privacy panel applies the user's consent to it
  // through SetEnable, which also tells the SDK wrappers (AnalyticsConsent).
  bool IsEnable = true;
  void SetEnable(bool on);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void SingUp(const std::string& method);
  AnalyticsMediatorEvent BeginEvent(const std::string& name);
  AnalyticsMediatorEvent BeginEvent(BaseEvents name);
  void PushCurrentScreen(const std::string& screenName);
  void ClearAndSetScreen(const std::string& screenName);
  void ReplaceCurrentScreen(const std::string& last, const std::string& screenName);
  // Pops the top and reports the name now on top, or the popped one when none is left.
  void ToBackScreen();

  // The back-end of type T, or null.
  template <typename T>
  static T* Get() {
    auto it = _analyticsesDict.find(std::type_index(typeid(T)));
    return it == _analyticsesDict.end() ? nullptr : static_cast<T*>(it->second);
  }

  static const std::vector<std::string>& Views() { return _views; }
  static const std::vector<std::unique_ptr<IAnalytics>>& Analytics() { return _analytics; }

  // Back-ends ask for frames while they hold events.
  void RequestUpdates() { wantsUpdate = true; }

 protected:
  virtual std::vector<std::unique_ptr<IAnalytics>> SupportAnalytics() = 0;
  virtual void BindInstance() {}
  virtual void UnbindInstance() {}

 private:
  void Report(const std::string& screenName);

  static std::vector<std::unique_ptr<IAnalytics>> _analytics;
  static std::unordered_map<std::type_index, IAnalytics*> _analyticsesDict;
  static std::vector<std::string> _views;
};

// The single-instance form typed by the concrete mediator: T::Instance is a T*.
template <typename T>
class BaseAnalyticsMediatorOf : public BaseAnalyticsMediator {
 public:
  static inline T* Instance = nullptr;

 protected:
  void BindInstance() override { Instance = static_cast<T*>(this); }
  void UnbindInstance() override {
    if (Instance == this) Instance = nullptr;
  }
};

}  // namespace Tessaro::Analytics::Runtime
