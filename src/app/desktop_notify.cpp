/*
 * Compares the session's notification list with what earlier looks saw, and starts one program for
 * each new notification and one to take back a notification that has left the list. Programs run
 * beside the frame loop: Spawn records them, and a later Reap collects those that have ended. What
 * a showing program printed is the desktop's id, which Close needs, so a notification can be
 * closed only after its shower was reaped. Apart from the poke flag, the state has no locking and
 * belongs to the main thread.
 */
#include "app/desktop_notify.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/web_api.h"

extern char** environ;

namespace kinwell::app {
namespace fs = std::filesystem;

bool SessionBusAvailable() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  // Without the variable, clients use the user's bus in the runtime directory.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // With an error code, a directory that cannot be read counts as no bus instead of throwing.
  std::error_code ec;
  return runtime && *runtime && fs::exists(fs::path(runtime) / "bus", ec);
}

bool CommandAvailable(const std::string& command) {
  if (command.find('/') != std::string::npos) return ::access(command.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  // Walks the colon-separated entries and skips empty ones. For "/a:/b" the parts start at 0 and
  // 3; `pos` then becomes 6, past the size of 5, and the loop ends.
  for (size_t pos = 0; pos <= dirs.size();) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(pos, end - pos);
    if (!dir.empty() && ::access((fs::path(dir) / command).c_str(), X_OK) == 0) return true;
    pos = end + 1;
  }
  return false;
}

NotificationWatcher::NotificationWatcher(std::string command, std::string closer)
    : command_(std::move(command)), closer_(std::move(closer)) {}

NotificationWatcher::~NotificationWatcher() {
  // Collects what has ended without waiting; programs still running are left to finish, and only
  // their pipes are closed here.
  Reap(false);
  for (auto& c : children_)
    if (c.out >= 0) ::close(c.out);
}

void NotificationWatcher::MaybePoll(Session& session) {
  const auto now = std::chrono::steady_clock::now();
  // The exchange comes first so that a poke is used up even when the second has passed anyway. One
  // that arrives during Poll stays set for the next call.
  if (!poked_.exchange(false) && now - last_ < std::chrono::seconds(1)) return;
  last_ = now;
  Poll(session);
}

void NotificationWatcher::Poll(Session& session) {
  Reap(false);
  if (!session.IsOpen()) return;
  // Looking delivers what has fallen due, as the phone's shade would show it.
  const nlohmann::json list = NotificationList(session);
  // The whole list is compared as text, so a changed title counts as well as an added or removed
  // entry. The first look always counts, as even an empty list dumps to some text.
  if (std::string text = list.dump(); text != lastList_) {
    lastList_ = std::move(text);
    ++listChanges_;
  }
  std::vector<Delivered> fresh;
  std::set<int64_t> inShade;
  for (const auto& n : list) {
    if (!n.contains("id") || !n["id"].is_number_integer()) continue;
    const int64_t id = n["id"].get<int64_t>();
    inShade.insert(id);
    // Ids stay in `seen_` after they leave the list, so one that comes back is not shown twice.
    if (!seen_.insert(id).second) continue;
    fresh.push_back({id, n.value("title", ""), n.value("text", "")});
  }
  // A notification taken out of the shade (its task was done) leaves the desktop too.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (inShade.count(*it)) {
      ++it;
      continue;
    }
    if (auto d = onDesktop_.find(*it); d != onDesktop_.end()) {
      Close(*it, d->second);
      onDesktop_.erase(d);
    } else {
      gone_.insert(*it);
    }
    it = shown_.erase(it);
  }
  // The first look has already put its ids in `seen_`, so returning here drops them for good
  // rather than delaying them.
  const bool first = !looked_;
  looked_ = true;
  if (first) return;
  // The list is newest first; the desktop shows them in the order they arrived.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    // Recorded even with no command set. A list of 9, 8 fills `fresh` in that order, and the
    // reverse walk sends 8, then 9.
    sent_.push_back(*it);
    if (!command_.empty()) Show(*it);
  }
}

void NotificationWatcher::Show(const Delivered& d) {
  // No shell: the texts are arguments, never parsed as options ("--") or commands.
  Child child;
  child.id = d.id;
  // `--print-id` makes the program write the desktop's id to its output; the nonzero `child.id` is
  // what makes Spawn set up a pipe for it.
  Spawn({command_, "--app-name=Kinwell", "--print-id", "--", d.title, d.text}, child);
  shown_.insert(d.id);
}

void NotificationWatcher::Close(int64_t id, uint32_t desktopId) {
  // Noted before the closer is looked at, so the id is listed even when no program is there to
  // close it.
  closed_.push_back(id);
  if (closer_.empty()) return;
  Spawn(
      {closer_, "--user", "call", "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
       "org.freedesktop.Notifications", "CloseNotification", "u", std::to_string(desktopId)},
      Child{});
}

void NotificationWatcher::Spawn(const std::vector<std::string>& args, Child child) {
  // `argv` points into these strings, so `copy` must not change or go away before the spawn call.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A shower's output (the desktop's id) comes through a pipe read between frames.
  int fds[2] = {-1, -1};
  // Close-on-exec keeps both ends out of other programs; the duplicate made on standard output
  // stays open in the child. If the pipe fails, the program still runs but its id is never
  // learned.
  const bool piped = child.id != 0 && ::pipe2(fds, O_CLOEXEC) == 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (piped) posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed or the reader would never see the end of the output.
  // Non-blocking reads keep a frame from stalling.
  if (piped) {
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  if (rc != 0) {
    if (piped) ::close(fds[0]);
    return;
  }
  child.pid = pid;
  child.out = piped ? fds[0] : -1;
  children_.push_back(std::move(child));
}

void NotificationWatcher::Reap(bool wait) {
  std::erase_if(children_, [this, wait](Child& c) {
    int status = 0;
    // Zero means the program is still running, which only WNOHANG can report, so the entry stays
    // for a later look.
    if (::waitpid(c.pid, &status, wait ? 0 : WNOHANG) == 0) return false;
    Finished(c);
    return true;
  });
}

void NotificationWatcher::Finished(Child& c) {
  if (c.out < 0) return;
  char buf[64];
  for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0 && c.printed.size() < 64) c.printed.append(buf, static_cast<size_t>(n));
  ::close(c.out);
  c.out = -1;
  char* end = nullptr;
  // "42\n" gives 42. Output with no leading number, zero, or a value too large for the bus's
  // 32-bit id is ignored, and that notification cannot be closed from here.
  const unsigned long desktopId = std::strtoul(c.printed.c_str(), &end, 10);
  if (end == c.printed.c_str() || desktopId == 0 || desktopId > UINT32_MAX) return;
  if (gone_.erase(c.id)) {
    Close(c.id, static_cast<uint32_t>(desktopId));
    return;
  }
  // Poll looks the id up here once the notification has left the list.
  onDesktop_[c.id] = static_cast<uint32_t>(desktopId);
}

void NotificationWatcher::WaitForChildren() { Reap(true); }

}  // namespace kinwell::app
