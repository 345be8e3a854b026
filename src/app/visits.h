#pragma once
// Visits: a phone ends an app left in the background, so each return after a while is a new
// start. `serve` runs for weeks; it maps that life onto its pages. When no page has been
// visible for `awayAfter` (on the app's clock) and one becomes visible, the app is closed and
// opened again; a page that stays visible over midnight gets the day's work at its next frame;
// the miss-you series counts from the last visit.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/time.h"

namespace kinwell::app {
class Session;

// The default time without a visible page after which a return is a new start.
inline constexpr engine::TimeSpan kDefaultAwayAfter = engine::TimeSpan(0, 0, 30, 0);

// "30m", "2h", "90s", "1d" or "0" (visits off); nothing when the text is none of these.
std::optional<engine::TimeSpan> ParseDuration(const std::string& text);

// A page id as pages send it: 1 to 64 letters, digits, '-' or '_'.
bool IsPageId(const std::string& id);

// The rule on its own, on app times; one thread.
class Visits {
 public:
  // While a page stays visible the miss-you series is moved this often, so that its first
  // notification (three whole hours or more after a move) never comes while the person is here.
  static constexpr engine::TimeSpan kSeriesRefresh = engine::TimeSpan(0, 2, 0, 0);

  explicit Visits(engine::TimeSpan awayAfter) : awayAfter_(awayAfter) {}
  bool On() const { return awayAfter_ > engine::TimeSpan(); }
  engine::TimeSpan AwayAfter() const { return awayAfter_; }
  bool AnyVisible() const { return !visible_.empty(); }
  // Since when a page has looked at this launch without a break; nothing while none does.
  std::optional<engine::DateTime> SeenSince() const;

  // The app was opened at `now`: its day's work and its series are done.
  void Launched(engine::DateTime now);
  // A page became visible. Returns the time away when this return is a new start.
  std::optional<engine::TimeSpan> Show(const std::string& page, engine::DateTime now);
  // A page was hidden, closed or lost. True when no page is visible any more: the visit ended.
  bool Hide(const std::string& page, engine::DateTime now);

  struct Due {
    std::optional<engine::TimeSpan> restart;  // the clock jumped this far while a page was seen
    bool newDay = false;
    bool moveSeries = false;
  };
  // At each frame and input while a page is visible.
  Due Step(engine::DateTime now);
  void DayDone(engine::DateTime now) { day_ = now.Date(); }
  void SeriesMoved(engine::DateTime now) { seriesFrom_ = now; }

 private:
  engine::TimeSpan awayAfter_;
  std::set<std::string> visible_;
  std::optional<engine::DateTime> awaySince_;
  engine::DateTime lastSeen_;
  engine::DateTime visitFrom_;
  engine::DateTime launchedAt_;
  engine::DateTime day_;
  engine::DateTime seriesFrom_;
};

// Which pages still have their feed, whatever form the feed takes: a poll that starts or ends,
// a stream that connects or drops, each calls Feed. A page whose feed stays closed for `grace`
// is gone (a closed tab, a lost connection). Any thread.
class PageFeeds {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr auto kGrace = std::chrono::seconds(60);
  static constexpr size_t kMaxPages = 256;

  void Feed(const std::string& page, bool open, TimePoint now = std::chrono::steady_clock::now());
  // Pages gone since the last call, each once.
  std::vector<std::string> TakeGone(TimePoint now = std::chrono::steady_clock::now());

 private:
  struct Entry {
    int open = 0;
    TimePoint last;
  };
  std::mutex mu_;
  std::map<std::string, Entry> pages_;
};

// The rule applied to a session, on its main thread: restarts through `restart` (the app's own
// restart path), the day's work and the series through the app manager.
class VisitKeeper {
 public:
  VisitKeeper(Session& session, engine::TimeSpan awayAfter, std::function<void()> restart);
  bool On() const { return visits_.On(); }
  bool AnyVisible() const { return visits_.AnyVisible(); }
  std::optional<engine::DateTime> SeenSince() const { return visits_.SeenSince(); }
  // True when the page's return restarted the app.
  bool Show(const std::string& page);
  void Hide(const std::string& page);
  // Before each frame and input. True when it restarted the app.
  bool Step();
  // Whether a clock jump of `step` now counts as time away (the app will be restarted).
  bool IsAway(engine::TimeSpan step) const;
  // Moves the clock by `step` through `advance`. A jump a visible page sits through (shorter
  // than the time away) goes in pieces, the series moved between them as frames would, so
  // that it does not fire while the person is there. Also inside a frame: it never restarts.
  void SitThrough(engine::TimeSpan step, const std::function<void(engine::TimeSpan)>& advance);

 private:
  void Sync();
  void Restart(engine::TimeSpan away);
  void MoveSeries();
  Session& session_;
  Visits visits_;
  std::function<void()> restart_;
  uint64_t launches_ = 0;
};

}  // namespace kinwell::app
