#pragma once
// Notifications that reach the person while `serve` runs: what the scheduler delivers is
// noticed between frames and handed to the desktop's notification service (freedesktop
// notifications over the session bus, through `notify-send`).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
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
  // text) and prints the desktop's id for it; empty: none is shown on the desktop.
  // `closer`: the program that takes one back from the desktop by that id (arguments as
  // `busctl` takes them); empty: a shown notification stays until the person closes it.
  explicit NotificationWatcher(std::string command, std::string closer = "");
  ~NotificationWatcher();
  NotificationWatcher(const NotificationWatcher&) = delete;
  NotificationWatcher& operator=(const NotificationWatcher&) = delete;

  // On the main thread, at most once a second unless poked: notes the notifications
  // delivered since the last look. Those delivered before the first look are not shown again.
  void MaybePoll(Session& session);
  void Poll(Session& session);
  // A request that may have delivered something (clock moved, restart): look at once.
  void Poke() { poked_ = true; }

  // How often the delivered list was seen to differ from the look before (a delivery, one
  // opened or cleared); main thread.
  uint64_t ListChanges() const { return listChanges_; }

  // What went to the desktop, in order.
  const std::vector<Delivered>& Sent() const { return sent_; }
  // The scheduler's ids taken back from the desktop (they left the shade), in order.
  const std::vector<int64_t>& Closed() const { return closed_; }
  // Waits for the shown notifications' programs to finish (tests).
  void WaitForChildren();

 private:
  struct Child {
    pid_t pid = 0;
    int out = -1;    // the shower's standard output, where the desktop's id comes
    int64_t id = 0;  // the scheduler's id it shows; 0 for a closer
    std::string printed;
  };

  void Show(const Delivered& d);
  void Close(int64_t id, uint32_t desktopId);
  void Spawn(const std::vector<std::string>& args, Child child);
  void Reap(bool wait);
  void Finished(Child& child);

  std::string command_;
  std::string closer_;
  std::atomic<bool> poked_{true};
  std::chrono::steady_clock::time_point last_{};
  bool looked_ = false;
  std::set<int64_t> seen_;
  std::string lastList_;
  uint64_t listChanges_ = 0;
  std::vector<Delivered> sent_;
  std::vector<int64_t> closed_;
  std::set<int64_t> shown_;                // on the desktop, or on its way there
  std::set<int64_t> gone_;                 // left the shade before the desktop named its id
  std::map<int64_t, uint32_t> onDesktop_;  // scheduler id -> desktop id
  std::vector<Child> children_;
};

}  // namespace kinwell::app
