#pragma once
#include <utility>
#include <vector>

#include "analytics/mediator/Analytics.h"
#include "analytics/pool/TmpList.h"

namespace Tessaro::Analytics::Runtime {

// The copies of one event begun on each back-end; calls pass to each in list order.
// Completed once; its pooled list goes back at CompleteBuild. Move-only: a copy would
// complete the same back-end events (which they then own or free) a second time.
class AnalyticsMediatorEvent {
 public:
  using Pool = QuillPool::Runtime::TmpList<IAnalyticsEvent*>;

  explicit AnalyticsMediatorEvent(std::vector<IAnalyticsEvent*>* events)
      : _events(events), _eventsCount(events ? static_cast<int>(events->size()) : 0) {}
  // One owner of the back-ends' events: an event begun and never completed is dropped when
  // its builder goes, and its list goes back to the pool.
  AnalyticsMediatorEvent(AnalyticsMediatorEvent&& o) noexcept
      : _events(std::exchange(o._events, nullptr)),
        _eventsCount(std::exchange(o._eventsCount, 0)) {}
  AnalyticsMediatorEvent(const AnalyticsMediatorEvent&) = delete;
  AnalyticsMediatorEvent& operator=(const AnalyticsMediatorEvent&) = delete;
  AnalyticsMediatorEvent& operator=(AnalyticsMediatorEvent&&) = delete;
  ~AnalyticsMediatorEvent() {
    if (!_events) return;
    for (int i = 0; i < _eventsCount; ++i) delete (*_events)[i];
    Pool::ReleaseRef(_events);
  }

  AnalyticsMediatorEvent& AddField(const std::string& name, const std::string& value,
                                   EventPriority priority = EventPriority::Normal) {
    for (int i = 0; i < _eventsCount; ++i) (*_events)[i]->AddField(name, value, priority);
    return *this;
  }
  AnalyticsMediatorEvent& AddUTM(const OptText& source, const OptText& medium,
                                 const OptText& campaign) {
    for (int i = 0; i < _eventsCount; ++i) (*_events)[i]->AddUTM(source, medium, campaign);
    return *this;
  }
  // A second call (or one on a moved-from event) does nothing.
  void CompleteBuild();

  int Count() const { return _eventsCount; }

 private:
  std::vector<IAnalyticsEvent*>* _events;
  int _eventsCount;
};

}  // namespace Tessaro::Analytics::Runtime
