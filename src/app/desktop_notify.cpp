/*
 * Polls the session's notification list, picks out ids not met before and starts one external
 * program for each. Ids stay in seen_ for the watcher's lifetime, so a notification is handed over
 * at most once. Child processes are collected at the next poll rather than waited for, which keeps
 * the frame from blocking.
 */
#include "app/desktop_notify.h"

#include <cstdlib>
#include <filesystem>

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
  // The error_code overload makes a failed lookup count as "no bus" instead of throwing.
  std::error_code ec;
  return runtime && *runtime && fs::exists(fs::path(runtime) / "bus", ec);
}

bool CommandAvailable(const std::string& command) {
  if (command.find('/') != std::string::npos) return ::access(command.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  // For "/usr/bin:/bin", pos goes 0, 9, 14 and the loop ends past size 13; empty entries are
  // skipped.
  for (size_t pos = 0; pos <= dirs.size();) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(pos, end - pos);
    if (!dir.empty() && ::access((fs::path(dir) / command).c_str(), X_OK) == 0) return true;
    pos = end + 1;
  }
  return false;
}

NotificationWatcher::NotificationWatcher(std::string command) : command_(std::move(command)) {}

NotificationWatcher::~NotificationWatcher() { Reap(false); }

void NotificationWatcher::MaybePoll(Session& session) {
  const auto now = std::chrono::steady_clock::now();
  // The exchange stands first so that it runs on every call and uses up the poke even when a
  // second has already passed.
  if (!poked_.exchange(false) && now - last_ < std::chrono::seconds(1)) return;
  last_ = now;
  Poll(session);
}

void NotificationWatcher::Poll(Session& session) {
  Reap(false);
  if (!session.IsOpen()) return;
  // Looking delivers what has fallen due, as the phone's shade would show it.
  const nlohmann::json list = NotificationList(session);
  std::vector<Delivered> fresh;
  for (const auto& n : list) {
    if (!n.contains("id") || !n["id"].is_number_integer()) continue;
    const int64_t id = n["id"].get<int64_t>();
    if (!seen_.insert(id).second) continue;
    fresh.push_back({id, n.value("title", ""), n.value("text", "")});
  }
  const bool first = !looked_;
  looked_ = true;
  // The first look only fills seen_, so what was already in the list is not announced again.
  if (first) return;
  // The list is newest first; the desktop shows them in the order they arrived.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    sent_.push_back(*it);
    if (!command_.empty()) Show(*it);
  }
}

void NotificationWatcher::Show(const Delivered& d) {
  // No shell: the texts are arguments, never parsed as options ("--") or commands.
  std::vector<std::string> args = {command_, "--app-name=Kinwell", "--", d.title, d.text};
  std::vector<char*> argv;
  // These pointers lead into args, which must stay unchanged until the spawn call returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, command_.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
    children_.push_back(pid);
}

void NotificationWatcher::Reap(bool wait) {
  std::erase_if(children_, [wait](pid_t pid) {
    int status = 0;
    // With WNOHANG, 0 means still running and keeps the entry; a finished child or an error drops
    // it.
    return ::waitpid(pid, &status, wait ? 0 : WNOHANG) != 0;
  });
}

void NotificationWatcher::WaitForChildren() { Reap(true); }

}  // namespace kinwell::app
