#include "services/notifications/NotificationScheduler.h"

#include "services/durable_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/action_end.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::services {
namespace fs = std::filesystem;
using engine::DateTime;
using nlohmann::json;

namespace {

const char* kFileName = "notifications.json";
constexpr std::ptrdiff_t kKeptCancelled = 200;

std::optional<NotificationState> ParseState(const std::string& s) {
  if (s == "scheduled") return NotificationState::Scheduled;
  if (s == "delivered") return NotificationState::Delivered;
  if (s == "cancelled") return NotificationState::Cancelled;
  return std::nullopt;
}

json ToJson(const ScheduledNotification& n) {
  json j = {
      {"id", n.id},
      {"channel", n.channel},
      {"title", n.content.title},
      {"text", n.content.text},
      // Ticks keep the exact instant; the stored form is for people reading the file.
      {"fireTicks", n.content.fireTime.Ticks()},
      {"fireTime", n.content.fireTime.ToStored()},
      {"smallIcon", n.content.smallIcon},
      {"largeIcon", n.content.largeIcon},
      {"style", n.content.style},
      {"state", StateName(n.state)},
      {"deliveredOrder", n.deliveredOrder},
  };
  j["intent"] = n.content.intentData ? json(*n.content.intentData) : json(nullptr);
  return j;
}

ScheduledNotification FromJson(const json& j) {
  ScheduledNotification n;
  n.id = j.at("id").get<int32_t>();
  n.channel = j.value("channel", "");
  n.content.title = j.value("title", "");
  n.content.text = j.value("text", "");
  n.content.fireTime = DateTime(j.at("fireTicks").get<int64_t>());
  n.content.smallIcon = j.value("smallIcon", "");
  n.content.largeIcon = j.value("largeIcon", "");
  n.content.style = j.value("style", "");
  if (j.contains("intent") && j["intent"].is_string())
    n.content.intentData = j["intent"].get<std::string>();
  n.state = ParseState(j.value("state", "")).value_or(NotificationState::Cancelled);
  n.deliveredOrder = j.value("deliveredOrder", int64_t{0});
  return n;
}

// Written whole, synced and renamed: a crash leaves the old or the new state, never a mix.
bool WriteAtomically(const std::string& path, const std::string& content, std::string* error) {
  return WriteFileDurably(path, content, error);
}

}  // namespace

const char* StatusName(NotificationStatus s) {
  switch (s) {
    case NotificationStatus::Unavailable: return "Unavailable";
    case NotificationStatus::Unknown: return "Unknown";
    case NotificationStatus::Scheduled: return "Scheduled";
    case NotificationStatus::Delivered: return "Delivered";
  }
  return "Unknown";
}

const char* StateName(NotificationState s) {
  switch (s) {
    case NotificationState::Scheduled: return "scheduled";
    case NotificationState::Delivered: return "delivered";
    case NotificationState::Cancelled: return "cancelled";
  }
  return "cancelled";
}

NotificationScheduler::NotificationScheduler(std::string dataDir)
    : path_((fs::path(dataDir) / kFileName).string()) {
  Load();
}

void NotificationScheduler::Note(std::string op) {
  // A long `serve` run keeps only the recent operations.
  if (received_.size() >= 1000) received_.erase(received_.begin(), received_.begin() + 500);
  received_.push_back(std::move(op));
}

void NotificationScheduler::Warn(const std::string& message) {
  if (auto* rt = engine::Runtime::TryCurrent(); rt && rt->log)
    rt->log->Warning("notifications: " + message);
}

void NotificationScheduler::Load() {
  std::ifstream in(path_);
  if (!in) return;  // nothing scheduled yet
  try {
    const json j = json::parse(in);
    nextId_ = std::max<int32_t>(1, j.value("nextId", 1));
    deliveredCount_ = j.value("deliveredCount", int64_t{0});
    available_ = j.value("available", true);
    for (const auto& c : j.value("channels", json::array()))
      channels_.push_back({c.value("id", ""), c.value("name", ""), c.value("description", ""),
                           c.value("importance", "")});
    for (const auto& n : j.value("notifications", json::array())) {
      notifications_.push_back(FromJson(n));
      // Ids stay unique even when the counter in the file was damaged.
      if (notifications_.back().id >= nextId_ && notifications_.back().id < INT32_MAX)
        nextId_ = notifications_.back().id + 1;
    }
  } catch (const std::exception& e) {
    // Keep the damaged file for a look and start empty rather than refuse to run.
    std::error_code ec;
    fs::rename(path_, path_ + ".damaged", ec);
    Warn(fmt::format("{} could not be read ({}); kept as {}.damaged, starting empty", path_,
                     e.what(), path_));
    channels_.clear();
    notifications_.clear();
  }
}

NotificationScheduler::~NotificationScheduler() {
  std::lock_guard lock(mu_);
  engine::DropActionEnd(this);
  if (savePending_) WriteFile();
}

void NotificationScheduler::Save() {
  // Inside a user action the file is written once, when the action ends.
  if (!engine::InAction()) return WriteFile();
  if (savePending_) return;
  savePending_ = true;
  engine::AtActionEnd(this, [this] {
    std::lock_guard lock(mu_);
    if (savePending_) WriteFile();
  });
}

void NotificationScheduler::WriteFile() {
  savePending_ = false;
  // Cancelled notifications stay listed for inspection, but only the latest ones: otherwise the
  // file grows by five at every launch and each write gets slower. Ids are never reused anyway.
  const auto cancelled = std::count_if(notifications_.begin(), notifications_.end(), [](const auto& n) {
    return n.state == NotificationState::Cancelled;
  });
  if (cancelled > kKeptCancelled) {
    auto drop = cancelled - kKeptCancelled;
    std::erase_if(notifications_, [&](const auto& n) {
      return n.state == NotificationState::Cancelled && drop > 0 && drop-- > 0;
    });
  }
  json j;
  j["nextId"] = nextId_;
  j["deliveredCount"] = deliveredCount_;
  j["available"] = available_;
  j["channels"] = json::array();
  for (const auto& c : channels_)
    j["channels"].push_back({{"id", c.id}, {"name", c.name}, {"description", c.description},
                             {"importance", c.importance}});
  j["notifications"] = json::array();
  for (const auto& n : notifications_) j["notifications"].push_back(ToJson(n));
  std::string error;
  if (!WriteAtomically(path_, engine::DumpJson(j, 2) + "\n", &error)) Warn(error);
}

ScheduledNotification* NotificationScheduler::FindLocked(int32_t id) {
  for (auto& n : notifications_)
    if (n.id == id) return &n;
  return nullptr;
}

void NotificationScheduler::DeliverDueLocked() {
  auto* rt = engine::Runtime::TryCurrent();
  if (!rt || !rt->clock) return;
  const DateTime now = rt->clock->Now();
  std::vector<ScheduledNotification*> due;
  for (auto& n : notifications_)
    if (n.state == NotificationState::Scheduled && n.content.fireTime <= now) due.push_back(&n);
  if (due.empty()) return;
  // Several may have fallen due while nobody looked: they arrive in the order of their times.
  std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) {
    return a->content.fireTime != b->content.fireTime ? a->content.fireTime < b->content.fireTime
                                                      : a->id < b->id;
  });
  for (auto* n : due) {
    n->state = NotificationState::Delivered;
    n->deliveredOrder = ++deliveredCount_;
  }
  Save();
}

void NotificationScheduler::DeliverDue() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
}

void NotificationScheduler::RegisterChannel(const NotificationChannel& channel) {
  std::lock_guard lock(mu_);
  Note("register-channel " + channel.id);
  auto it = std::find_if(channels_.begin(), channels_.end(),
                         [&](const auto& c) { return c.id == channel.id; });
  if (it != channels_.end()) *it = channel;
  else channels_.push_back(channel);
  Save();
}

void NotificationScheduler::Initialize() {
  std::lock_guard lock(mu_);
  Note("initialize");
  initialized_ = true;
  DeliverDueLocked();
}

int32_t NotificationScheduler::Send(const NotificationContent& content,
                                    const std::string& channelId) {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  if (!available_) {
    Note("send refused (unavailable)");
    return -1;
  }
  if (nextId_ == INT32_MAX) {
    Warn("no ids left to issue");
    return -1;
  }
  if (std::none_of(channels_.begin(), channels_.end(),
                   [&](const auto& c) { return c.id == channelId; }))
    Warn(fmt::format("sent on channel {} which was never registered", channelId));
  ScheduledNotification n;
  n.id = nextId_++;
  n.channel = channelId;
  n.content = content;
  notifications_.push_back(n);
  Note(fmt::format("send {} channel={}", n.id, channelId));
  // A fire time already past is shown at once.
  DeliverDueLocked();
  Save();
  return n.id;
}

NotificationStatus NotificationScheduler::Status(int32_t id) {
  std::lock_guard lock(mu_);
  Note(fmt::format("status {}", id));
  if (!available_) return NotificationStatus::Unavailable;
  DeliverDueLocked();
  const auto* n = FindLocked(id);
  if (!n) return NotificationStatus::Unknown;
  switch (n->state) {
    case NotificationState::Scheduled: return NotificationStatus::Scheduled;
    case NotificationState::Delivered: return NotificationStatus::Delivered;
    case NotificationState::Cancelled: return NotificationStatus::Unknown;
  }
  return NotificationStatus::Unknown;
}

void NotificationScheduler::Cancel(int32_t id) {
  std::lock_guard lock(mu_);
  Note(fmt::format("cancel {}", id));
  DeliverDueLocked();
  auto* n = FindLocked(id);
  if (!n || n->state == NotificationState::Cancelled) return;
  // A scheduled one will not fire; a shown one leaves the shade.
  n->state = NotificationState::Cancelled;
  Save();
}

std::optional<ScheduledNotification> NotificationScheduler::LastNotificationIntent() {
  std::lock_guard lock(mu_);
  Note("last-intent");
  if (!openedFrom_) return std::nullopt;
  if (const auto* n = FindLocked(*openedFrom_)) return *n;
  return std::nullopt;
}

std::vector<ScheduledNotification> NotificationScheduler::All() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  auto out = notifications_;
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return out;
}

std::vector<ScheduledNotification> NotificationScheduler::Delivered() {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  std::vector<ScheduledNotification> out;
  for (const auto& n : notifications_)
    if (n.state == NotificationState::Delivered) out.push_back(n);
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.deliveredOrder < b.deliveredOrder; });
  return out;
}

std::optional<ScheduledNotification> NotificationScheduler::Find(int32_t id) {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  if (const auto* n = FindLocked(id)) return *n;
  return std::nullopt;
}

std::vector<NotificationChannel> NotificationScheduler::Channels() {
  std::lock_guard lock(mu_);
  return channels_;
}

std::vector<std::string> NotificationScheduler::DrainReceived() {
  std::lock_guard lock(mu_);
  return std::exchange(received_, {});
}

bool NotificationScheduler::OpenFrom(const std::string& which, std::string* error) {
  std::lock_guard lock(mu_);
  DeliverDueLocked();
  const ScheduledNotification* target = nullptr;
  if (which == "latest") {
    for (const auto& n : notifications_)
      if (n.state == NotificationState::Delivered &&
          (!target || n.deliveredOrder > target->deliveredOrder))
        target = &n;
    if (!target) {
      *error = "no notification has been delivered";
      return false;
    }
  } else {
    const auto id = engine::ParseDecimal(which);
    if (!id) {
      *error = fmt::format("'{}' is not a notification id (a number or latest)", which);
      return false;
    }
    target = FindLocked(*id);
    if (!target) {
      *error = fmt::format("no notification {}", *id);
      return false;
    }
    if (target->state != NotificationState::Delivered) {
      *error = fmt::format("notification {} is {}, not delivered", *id, StateName(target->state));
      return false;
    }
  }
  pendingOpen_ = target->id;
  return true;
}

void NotificationScheduler::OnLaunch() {
  std::lock_guard lock(mu_);
  openedFrom_ = std::exchange(pendingOpen_, std::nullopt);
  initialized_ = false;
}

void NotificationScheduler::OnQuit() {
  std::lock_guard lock(mu_);
  openedFrom_.reset();
}

bool NotificationScheduler::Apply(const std::string& key, const std::vector<std::string>& values,
                                  std::string* error) {
  std::lock_guard lock(mu_);
  if (key == "available") {
    if (values.size() == 1 && (values[0] == "on" || values[0] == "off")) {
      available_ = values[0] == "on";
      Save();
      return true;
    }
    *error = "expected available on|off";
    return false;
  }
  if (key == "forget") {
    // The phone lost track of notifications (a reboot, cleared data): their status is unknown.
    if (values.size() == 1 && values[0] == "all") {
      notifications_.clear();
      Save();
      return true;
    }
    const auto id = values.size() == 1 ? engine::ParseDecimal(values[0]) : std::nullopt;
    if (!id) {
      *error = "expected forget ID|all";
      return false;
    }
    std::erase_if(notifications_, [&](const auto& n) { return n.id == *id; });
    Save();
    return true;
  }
  *error = fmt::format("unknown setting '{}' (available, forget)", key);
  return false;
}

std::vector<std::string> NotificationScheduler::SettingsHelp() const {
  return {
      "available on|off — off: sends are refused (id -1) and every status is Unavailable",
      "forget ID|all — the phone loses those notifications: their status becomes Unknown",
  };
}

NotificationScheduler* CurrentNotificationScheduler() { return FindService<NotificationScheduler>(); }

}  // namespace kinwell::services
