#pragma once
#include <vector>

#include "analytics/mediator/Analytics.h"
#include "analytics/pool/TmpList.h"

namespace Tessaro::Analytics::Runtime {

// The copies of one event begun on each back-end; calls pass to each in list order.
// Completed once; its pooled list goes back at CompleteBuild.
class AnalyticsMediatorEvent {
 public:
  using Pool = QuillPool::Runtime::TmpList<IAnalyticsEvent*>;

  explicit AnalyticsMediatorEvent(std::vector<IAnalyticsEvent*>* events)
      : _events(events), _eventsCount(events ? static_cast<int>(events->size()) : 0) {}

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
  void CompleteBuild();

  int Count() const { return _eventsCount; }

 private:
  std::vector<IAnalyticsEvent*>* _events;
  int _eventsCount;
};

}  // namespace Tessaro::Analytics::Runtime
