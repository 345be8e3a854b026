#pragma once
// Notifications that reach the person while `serve` runs: what the scheduler delivers is
// noticed between frames and handed to the desktop's notification service (freedesktop
// notifications over the session bus, through `notify-send`).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "app/session.h"

namespace kinwell::app {

// Whether a desktop session bus is there to carry notifications.
bool SessionBusAvailable();
// Whether `command` is found on PATH (or is a path to an executable).
bool CommandAvailable(const std::string& command);

struct Delivered {
  int64_t id = 0;
  std::string title;
  std::string text;
};

class NotificationWatcher {
 public:
  // `command`: the program that shows one notification (arguments: options, "--", title,
  // text); empty: none is shown on the desktop.
  explicit NotificationWatcher(std::string command);
  ~NotificationWatcher();
  NotificationWatcher(const NotificationWatcher&) = delete;
  NotificationWatcher& operator=(const NotificationWatcher&) = delete;

  // On the main thread, at most once a second unless poked: notes the notifications
  // delivered since the last look. Those delivered before the first look are not shown again.
  void MaybePoll(Session& session);
  void Poll(Session& session);
  // A request that may have delivered something (clock moved, restart): look at once.
  void Poke() { poked_ = true; }

  // What went to the desktop, in order.
  const std::vector<Delivered>& Sent() const { return sent_; }
  // Waits for the shown notifications' programs to finish (tests).
  void WaitForChildren();

 private:
  void Show(const Delivered& d);
  void Reap(bool wait);

  std::string command_;
  std::atomic<bool> poked_{true};
  std::chrono::steady_clock::time_point last_{};
  bool looked_ = false;
  std::set<int64_t> seen_;
  std::vector<Delivered> sent_;
  std::vector<pid_t> children_;
};

}  // namespace kinwell::app
