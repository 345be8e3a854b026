/*
 * Decides when coming back to the app counts as a new start, and carries that out on a session.
 * Visits holds the times and answers what is due; VisitKeeper gives it the session's clock, does
 * the work and reports it back, so that the same work is not due again. Showing, hiding and
 * stepping call Sync first, because a launch made elsewhere resets those times. PageFeeds stands
 * apart under its own mutex and turns feeds that open and close into pages that are gone.
 */
#include "app/visits.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "app/session.h"
#include "core/AppManager.h"

namespace kinwell::app {
using engine::DateTime;
using engine::TimeSpan;

std::optional<TimeSpan> ParseDuration(const std::string& text) {
  if (text == "0") return TimeSpan();
  if (text.size() < 2) return std::nullopt;
  int64_t n = 0;
  const char* end = text.data() + text.size() - 1;
  // The range leaves out the unit letter and must be used up whole: "90s" gives 90, while "1.5h"
  // stops at the dot and is refused.
  auto [stop, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || stop != end || n < 0) return std::nullopt;
  int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = TimeSpan::kTicksPerSecond;
      break;
    case 'm':
      unit = TimeSpan::kTicksPerMinute;
      break;
    case 'h':
      unit = TimeSpan::kTicksPerHour;
      break;
    case 'd':
      unit = TimeSpan::kTicksPerDay;
      break;
    default:
      return std::nullopt;
  }
  // Dividing the limit keeps n * unit from overflowing; for hours the largest n accepted is 3660 *
  // 24 = 87840.
  if (n > 3660 * TimeSpan::kTicksPerDay / unit) return std::nullopt;  // ten years at most
  return TimeSpan(n * unit);
}

bool IsPageId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

void Visits::Launched(DateTime now) {
  launchedAt_ = now;
  day_ = now.Date();
  seriesFrom_ = now;
  lastSeen_ = now;
  // Opened with no page looking (at boot, or from the side panel of a hidden page): the time
  // away counts from here.
  if (visible_.empty()) awaySince_ = now;
}

std::optional<TimeSpan> Visits::Show(const std::string& page, DateTime now) {
  const bool first = visible_.empty();
  visible_.insert(page);
  if (!first) return std::nullopt;
  visitFrom_ = now;
  if (!On()) return std::nullopt;
  lastSeen_ = now;
  // Taking the value out reports an absence once. With 30 minutes set, hidden at 10:00 and shown
  // at 10:30 is a new start, at 10:29 it is not.
  const std::optional<DateTime> since = std::exchange(awaySince_, std::nullopt);
  if (since && now - *since >= awayAfter_) return now - *since;
  return std::nullopt;
}

bool Visits::Hide(const std::string& page, DateTime now) {
  // Hiding a page that is not in the set changes nothing, so a repeated hide cannot move the start
  // of the absence.
  if (!visible_.erase(page) || !visible_.empty()) return false;
  awaySince_ = now;
  return On();
}

std::optional<DateTime> Visits::SeenSince() const {
  if (visible_.empty()) return std::nullopt;
  return std::max(visitFrom_, launchedAt_);
}

Visits::Due Visits::Step(DateTime now) {
  Due due;
  if (!On() || visible_.empty()) return due;
  // Frames come many times a minute; a longer gap is the clock moved forward or the machine
  // asleep: time away from the app, as much as a hidden page.
  if (now - lastSeen_ >= awayAfter_) {
    due.restart = now - lastSeen_;
  } else {
    // Both flags stay due at each step until the caller confirms with DayDone or SeriesMoved.
    due.newDay = now.Date() > day_;
    due.moveSeries = now - seriesFrom_ >= kSeriesRefresh;
  }
  // The maximum matters when the clock goes back: from 12:00 to 11:00 and on to 12:00 again would
  // otherwise look like an hour away.
  lastSeen_ = std::max(lastSeen_, now);
  return due;
}

void PageFeeds::Feed(const std::string& page, bool open, TimePoint now) {
  std::lock_guard lock(mu_);
  auto it = pages_.find(page);
  if (it == pages_.end()) {
    if (!open) return;  // a close of a page already counted gone
    if (pages_.size() >= kMaxPages) {
      // Ids come from outside: the list stays bounded, the longest silent page goes first.
      auto oldest =
          std::min_element(pages_.begin(), pages_.end(), [](const auto& a, const auto& b) {
            // Open counts compare first, so a page with no open feed is dropped before one that
            // still has a feed, however old the latter's last event.
            return std::pair(a.second.open, a.second.last) <
                   std::pair(b.second.open, b.second.last);
          });
      pages_.erase(oldest);
    }
    it = pages_.emplace(page, Entry{0, now}).first;
  }
  // After an eviction, closes can outnumber the opens counted here. A negative count would never
  // equal 0 in TakeGone, and the page would never be reported.
  it->second.open = std::max(0, it->second.open + (open ? 1 : -1));
  it->second.last = now;
}

std::vector<std::string> PageFeeds::TakeGone(TimePoint now) {
  std::vector<std::string> gone;
  std::lock_guard lock(mu_);
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (it->second.open == 0 && now - it->second.last > kGrace) {
      gone.push_back(it->first);
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

VisitKeeper::VisitKeeper(Session& session, TimeSpan awayAfter, std::function<void()> restart)
    : session_(session), visits_(awayAfter), restart_(std::move(restart)) {
  launches_ = session_.Launches();
  visits_.Launched(session_.Clock().Now());
}

void VisitKeeper::Sync() {
  // Launches made elsewhere (the restart button, a notification, a restore) count too.
  if (session_.Launches() == launches_) return;
  launches_ = session_.Launches();
  visits_.Launched(session_.Clock().Now());
}

void VisitKeeper::Restart(TimeSpan away) {
  session_.Logger().Info(
      fmt::format("Visit: back after {}, the app is closed and opened again", away.ToString()));
  restart_();
  Sync();
}

void VisitKeeper::MoveSeries() {
  if (!session_.IsOpen()) return;
  session_.Act("move the miss-you series", [] {
    if (AppManager::instance) AppManager::instance->MoveMissYouSeries();
  });
  // The action's outcome is not checked: a move that failed without throwing also restarts the
  // interval, rather than being tried again at every frame.
  visits_.SeriesMoved(session_.Clock().Now());
}

bool VisitKeeper::Show(const std::string& page) {
  Sync();
  const auto away = visits_.Show(page, session_.Clock().Now());
  if (!away || !session_.IsOpen()) return false;
  Restart(*away);
  return true;
}

void VisitKeeper::Hide(const std::string& page) {
  Sync();
  if (visits_.Hide(page, session_.Clock().Now())) MoveSeries();
}

bool VisitKeeper::Step() {
  if (!session_.IsOpen()) return false;
  Sync();
  // One reading serves both the decision and DayDone, so a midnight that passes during the work is
  // still noticed at the next step.
  const DateTime now = session_.Clock().Now();
  const Visits::Due due = visits_.Step(now);
  if (due.restart) {
    Restart(*due.restart);
    return true;
  }
  if (due.newDay) {
    session_.Logger().Info("Visit: a new day while the app is open");
    session_.Act("the new day's work", [] {
      if (AppManager::instance) AppManager::instance->NewDayWhileOpen();
    });
    visits_.DayDone(now);
  }
  if (due.moveSeries) MoveSeries();
  return false;
}

bool VisitKeeper::IsAway(TimeSpan step) const {
  return visits_.On() && visits_.AnyVisible() && step >= visits_.AwayAfter();
}

void VisitKeeper::SitThrough(TimeSpan step, const std::function<void(TimeSpan)>& advance) {
  if (!visits_.On() || !visits_.AnyVisible() || IsAway(step) || !session_.IsOpen())
    return advance(step);
  Sync();
  // Half the refresh is one hour: a series just under two hours old before a piece is still under
  // three after it, when its first notification could come.
  const TimeSpan piece(Visits::kSeriesRefresh.Ticks() / 2);
  while (step > TimeSpan()) {
    const TimeSpan part = std::min(step, piece);
    advance(part);
    step = step - part;
    // Each piece is shorter than the time away: the rule asks at most for the day's work
    // and a move of the series.
    const Visits::Due due = visits_.Step(session_.Clock().Now());
    // A new day is left unconfirmed here, so the next VisitKeeper::Step still finds it due.
    if (due.moveSeries) MoveSeries();
  }
}

}  // namespace kinwell::app
