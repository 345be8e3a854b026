#pragma once
// The analytics framework's contract: the standard events, back-ends and their events.
#include <cstdint>
#include <optional>
#include <string>

namespace Tessaro::Analytics::Runtime {

enum class BaseEvents : uint8_t {
  BeginTutorial = 0,
  CompleteTutorial = 1,
  MatchComplete = 2,
  MatchStart = 3,
  LevelUp = 4,
  OpenApp = 5,
  GA_PROGRESS = 6,
  AddWallet = 7,
  SpendWallet = 8,
  CampaingDetals = 9,
  SelectContent = 10,
};

enum class AnalyticsStatus : uint8_t { None = 0, IsReady = 1, Failed = 2 };

enum class EventPriority : uint8_t { Low = 0, Normal = 5, High = 10, Maximum = 255 };

enum class SupportField : uint8_t { None = 0, All = 1, OnlyObject = 2, OnlyString = 3 };

// A field is kept when its priority is at least the back-end's level, as unsigned bytes.
inline bool PriorityPasses(EventPriority field, EventPriority level) {
  return static_cast<uint8_t>(field) >= static_cast<uint8_t>(level);
}

using OptText = std::optional<std::string>;

// One back-end's event under construction.
class IAnalyticsEvent {
 public:
  virtual ~IAnalyticsEvent() = default;
  virtual IAnalyticsEvent& AddField(const std::string& name, const std::string& value,
                                    EventPriority priority) = 0;
  virtual IAnalyticsEvent& AddUTM(const OptText& source, const OptText& medium,
                                  const OptText& campaign) = 0;
  // Finished: the back-end sends it now, keeps it until ready, or drops it. The back-end
  // owns the event from here on.
  virtual void CompleteBuild() = 0;
};

// A back-end of the mediator.
class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  virtual bool IsEnable() const = 0;
  virtual AnalyticsStatus Status() const = 0;
  virtual EventPriority PushPriorityLevel() const = 0;
  virtual void SingUp(const std::string& method) = 0;
  virtual IAnalyticsEvent* BeginEvent(const std::string& name) = 0;
  virtual IAnalyticsEvent* BeginEvent(BaseEvents name) = 0;
  virtual void PushCurrentScreen(const std::string& screenName) = 0;
  virtual void OnUpdate() = 0;
  // Whether completed events wait in this back-end (the mediator asks for frames then).
  virtual bool HoldsEvents() const = 0;
  // Consent withdrawn: what waits to be sent is dropped, never sent.
  virtual void DiscardHeld() = 0;
};

}  // namespace Tessaro::Analytics::Runtime
