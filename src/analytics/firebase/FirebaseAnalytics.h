/*
 * Declares a back-end whose BeginEvent hands out event builders: the Add and Set calls return a
 * FirebaseEvent reference so they can be chained, and CompleteBuild ends the chain. An event
 * carries its own build status and a pointer to its owner, while the queue of held events is
 * static and so shared by the whole class. The enable flag, the status and the priority level
 * belong to the single back-end object and are set independently of each other.
 */
#pragma once
// The mediator's Firebase Analytics back-end: completed events wait in one queue until the
// Firebase wrapper has started, then go out in order.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "analytics/mediator/Analytics.h"
#include "services/firebase/FirebaseService.h"

namespace Tessaro::Firebase::Runtime::Analytics {

using Tessaro::Analytics::Runtime::AnalyticsStatus;
using Tessaro::Analytics::Runtime::BaseEvents;
using Tessaro::Analytics::Runtime::EventPriority;
using Tessaro::Analytics::Runtime::IAnalytics;
using Tessaro::Analytics::Runtime::IAnalyticsEvent;
using Tessaro::Analytics::Runtime::OptText;
using Parameter = kinwell::services::FirebaseParameter;

class FirebaseAnalytics : public IAnalytics {
 public:
  enum class EventStatus : uint8_t { Building = 0, IsReady = 1, Complete = 2 };

  class FirebaseEvent : public IAnalyticsEvent {
   public:
    FirebaseEvent(FirebaseAnalytics* owner, std::string name);
    ~FirebaseEvent() override;

    FirebaseEvent& AddField(const std::string& name, const std::string& value,
                            EventPriority priority) override;
    // Without this overload a string literal would pick the bool version, because pointer to bool
    // is a standard conversion and beats the user-defined one to std::string: AddField("mode",
    // "off", p) would record true.
    FirebaseEvent& AddField(const std::string& name, const char* value, EventPriority priority) {
      return AddField(name, std::string(value), priority);
    }
    // The numeric overloads take exactly these types. An int64_t argument converts equally well to
    // float, double, int32_t and bool, so the call is ambiguous and the caller has to cast.
    FirebaseEvent& AddField(const std::string& name, float value, EventPriority priority);
    FirebaseEvent& AddField(const std::string& name, double value, EventPriority priority);
    FirebaseEvent& AddField(const std::string& name, int32_t value, EventPriority priority);
    FirebaseEvent& AddField(const std::string& name, bool value, EventPriority priority);
    FirebaseEvent& AddUTM(const OptText& source, const OptText& medium,
                          const OptText& campaign) override;
    FirebaseEvent& AddConversionValue(double value, const std::string& currency);
    FirebaseEvent& AddScore(int64_t value);
    FirebaseEvent& SetWalletType(const std::string& walletType);
    FirebaseEvent& SetWalletValue(int64_t value, const std::string& walletType);
    FirebaseEvent& SetItem(const std::string& itemId);
    FirebaseEvent& SetItemId(const std::string& itemId);
    FirebaseEvent& SetContentType(const std::string& type);
    FirebaseEvent& SetLevel(const std::string& level);
    FirebaseEvent& SetLevel(int64_t level);
    void CompleteBuild() override;

    void Push();
    void Free();

    std::string EventName;
    std::vector<Parameter>* Parameters = nullptr;
    EventStatus Status = EventStatus::Building;
    // A plain pointer: the event does not keep its back-end alive.
    FirebaseAnalytics* Owner;

    // Events completed while the back-end is not ready, oldest first.
    static std::list<FirebaseEvent*> Query;

   private:
    bool Keeps(EventPriority p) const;
  };

  explicit FirebaseAnalytics(EventPriority priority);
  ~FirebaseAnalytics() override;

  bool IsEnable() const override { return _isEnable; }
  void SetEnable(bool on) { _isEnable = on; }
  AnalyticsStatus Status() const override { return _status; }
  void SetStatus(AnalyticsStatus status) { _status = status; }
  EventPriority PushPriorityLevel() const override { return _priority; }
  Tessaro::Analytics::Runtime::SupportField SupportField() const {
    return Tessaro::Analytics::Runtime::SupportField::All;
  }
  void SingUp(const std::string& method) override;
  // The narrower return type lets callers holding a FirebaseAnalytics reach the Firebase-only
  // setters, such as SetItemId, without a cast.
  FirebaseEvent* BeginEvent(const std::string& name) override;
  FirebaseEvent* BeginEvent(BaseEvents name) override;
  void PushCurrentScreen(const std::string& screenName) override;
  void OnUpdate() override;
  // Looks at the queue alone: a kept screen name with no queued event still gives false.
  bool HoldsEvents() const override { return !FirebaseEvent::Query.empty(); }
  // Held events and the screen kept for the ready moment go.
  void DiscardHeld() override {
    // The queue is static, so this drops the events queued through any instance, while the screen
    // name cleared next is this object's own.
    DiscardQuery();
    _lastScreenName.clear();
  }

  // The held events of the run go (the app closes).
  static void DiscardQuery();

 private:
  void Initialize();

  bool _isEnable = true;
  AnalyticsStatus _status = AnalyticsStatus::None;
  EventPriority _priority;
  std::string _lastScreenName;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tessaro::Firebase::Runtime::Analytics
