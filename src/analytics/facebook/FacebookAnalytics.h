/*
 * Declares an analytics back-end that hands out event objects, which callers fill through AddField
 * and finish with CompleteBuild. Unsent events sit in one static queue; HoldsEvents reports on it
 * and DiscardHeld empties it through DiscardQueue, so both act on the events of all instances.
 * Campaign values and screen names are accepted but ignored here.
 */
#pragma once
// The mediator's Facebook back-end: app events, held in a queue until the Facebook
// wrapper has started.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/mediator/Analytics.h"
#include "services/facebook/FacebookService.h"

namespace Tessaro::Facebook::Runtime::Analytics {

using Tessaro::Analytics::Runtime::AnalyticsStatus;
using Tessaro::Analytics::Runtime::BaseEvents;
using Tessaro::Analytics::Runtime::EventPriority;
using Tessaro::Analytics::Runtime::IAnalytics;
using Tessaro::Analytics::Runtime::IAnalyticsEvent;
using Tessaro::Analytics::Runtime::OptText;
using FacebookValue = kinwell::services::FacebookValue;

class FacebookAnalytics : public IAnalytics {
 public:
  class FacebookEvent : public IAnalyticsEvent {
   public:
    FacebookEvent(FacebookAnalytics* owner, std::string name);
    ~FacebookEvent() override;

    FacebookEvent& AddField(const std::string& name, const std::string& value,
                            EventPriority priority) override;
    // Overload for values that aren't plain text; it is not part of the IAnalyticsEvent interface,
    // so it needs the concrete FacebookEvent type.
    FacebookEvent& AddField(const std::string& name, const FacebookValue& value,
                            EventPriority priority);
    // Drops the values but returns the event, so a chained call such as CompleteBuild still works.
    FacebookEvent& AddUTM(const OptText&, const OptText&, const OptText&) override { return *this; }
    void CompleteBuild() override;
    void Push();
    void Free();

    FacebookAnalytics* Owner;
    std::string Name;
    std::optional<float> valueToSum;  // no setter: always absent

    // Holds raw pointers, so removing an entry does not delete the event; whoever takes one out
    // has to dispose of it.
    static std::deque<FacebookEvent*> Queue;

   private:
    std::vector<std::string>* _keys;
    std::vector<FacebookValue>* _values;

    // One map for all events, not one per event, so its contents must not be expected to last
    // beyond a single use.
    static std::map<std::string, FacebookValue> _dictionary;
    static std::mutex _dictionaryLock;
  };

  explicit FacebookAnalytics(EventPriority priority);
  ~FacebookAnalytics() override;

  bool IsEnable() const override { return _isEnable; }
  void SetEnable(bool on) { _isEnable = on; }
  AnalyticsStatus Status() const override { return _status; }
  EventPriority PushPriorityLevel() const override { return _priority; }
  void SingUp(const std::string& method) override;
  // Narrows the interface's return type, which gives callers holding this class access to the
  // FacebookValue overload of AddField.
  FacebookEvent* BeginEvent(const std::string& name) override;
  FacebookEvent* BeginEvent(BaseEvents name) override;
  void PushCurrentScreen(const std::string&) override {}
  void OnUpdate() override;
  bool HoldsEvents() const override { return !FacebookEvent::Queue.empty(); }
  void DiscardHeld() override { DiscardQueue(); }

  static void DiscardQueue();

 private:
  bool _isEnable = true;
  AnalyticsStatus _status = AnalyticsStatus::None;
  EventPriority _priority;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tessaro::Facebook::Runtime::Analytics
