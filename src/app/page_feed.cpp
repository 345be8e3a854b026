#include "app/page_feed.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "app/web_guard.h"

namespace kinwell::app {
namespace {

using Clock = std::chrono::steady_clock;

// The numeric host and port of a socket address, as the HTTP library writes them.
bool NameOf(const sockaddr_storage& a, socklen_t len, std::string* host, int* port) {
  char h[NI_MAXHOST], s[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, h, sizeof h, s, sizeof s,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return false;
  *host = h;
  *port = std::atoi(s);
  return true;
}

bool IsConnection(int fd, const std::string& remoteAddr, int remotePort, int localPort) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  std::string host;
  int port = -1;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
      !NameOf(a, len, &host, &port) || port != remotePort || host != remoteAddr)
    return false;
  len = sizeof a;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
         NameOf(a, len, &host, &port) && port == localPort;
}

// The open descriptors: from /proc, else every number below the limit.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const int fd = std::atoi(e->d_name);
      if (fd != own) fds.push_back(fd);
    }
    closedir(d);
    return fds;
  }
  rlimit lim{};
  const rlim_t most = getrlimit(RLIMIT_NOFILE, &lim) == 0 ? lim.rlim_cur : 1024;
  for (int fd = 0; fd < static_cast<int>(std::min<rlim_t>(most, 1 << 16)); ++fd)
    if (fcntl(fd, F_GETFD) != -1) fds.push_back(fd);
  return fds;
}

}  // namespace

int TakeConnection(const std::string& remoteAddr, int remotePort, int localPort) {
  int found = -1;
  for (int fd : OpenDescriptors()) {
    if (!IsConnection(fd, remoteAddr, remotePort, localPort)) continue;
    if (found >= 0) return -1;  // two alike: not sure which is this request's
    found = fd;
  }
  if (found < 0) return -1;
  const int own = fcntl(found, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return -1;
  // The library keeps its number, which now names /dev/null: its shutdown and close of the
  // connection touch only that, and the socket stays open through `own`.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || dup3(null, found, O_CLOEXEC) < 0) {
    if (null >= 0) close(null);
    close(own);
    return -1;
  }
  close(null);
  return own;
}

void AnswerWithStream(PageFeed& feed, const httplib::Request& req, httplib::Response& res,
                      const std::string& page, PageFeed::Held held, Clock::duration life) {
  if (feed.Full()) return RefuseJson(res, 503, "too many pages are open");
  res.set_header("Cache-Control", "no-store");
  // The stream ends with its connection: nothing else is sent on it.
  res.set_header("Connection", "close");
  res.set_content_provider("text/event-stream",
                           [&feed, addr = req.remote_addr, port = req.remote_port,
                            local = req.local_port, page, held, life](size_t, httplib::DataSink&) {
                             // The head is out; from here the feed writes on the connection. False
                             // lets the library go on to close what it holds, which is no longer
                             // the connection.
                             const int fd = TakeConnection(addr, port, local);
                             if (fd >= 0) feed.Adopt(fd, page, held, life);
                             return false;
                           });
}

// One page's stream, on the feed's thread.
struct PageFeed::Page {
  int fd = -1;
  std::string id;
  Held held;
  std::shared_ptr<const std::string> out;  // what is being sent
  size_t sent = 0;
  bool waitingToWrite = false;  // the socket was full: written again when it drains
  Clock::time_point lastSent;   // when the last event was finished
  Clock::time_point ends = Clock::time_point::max();
};

PageFeed::PageFeed(Source source, Hooks hooks)
    : source_(std::move(source)), hooks_(std::move(hooks)) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  thread_ = std::thread([this] { Run(); });
}

PageFeed::~PageFeed() {
  Stop();
  close(wake_);
  close(epoll_);
}

bool PageFeed::Adopt(int fd, const std::string& page, Held held, Clock::duration life) {
  {
    std::lock_guard lock(mu_);
    if (stop_ || count_ + incoming_.size() >= kMaxPages) {
      close(fd);
      return false;
    }
    incoming_.push_back({fd, page, held, life});
  }
  Wake();
  return true;
}

void PageFeed::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void PageFeed::Stop() {
  if (stop_.exchange(true)) return;
  Wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mu_);
  for (auto& in : incoming_) close(in.fd);
  incoming_.clear();
}

void PageFeed::Run() {
  std::unordered_map<int, Page> pages;        // by descriptor
  std::unordered_map<std::string, int> byId;  // page id -> descriptor
  auto watch = [&](Page& p, bool write) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (write ? EPOLLOUT : 0u);
    ev.data.fd = p.fd;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, p.fd, &ev);
    p.waitingToWrite = write;
  };
  auto drop = [&](int fd) {
    auto it = pages.find(fd);
    if (it == pages.end()) return;
    const std::string id = std::move(it->second.id);
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    pages.erase(it);
    if (auto b = byId.find(id); b != byId.end() && b->second == fd) byId.erase(b);
    count_ = pages.size();
    if (hooks_.disconnected) hooks_.disconnected(id);
  };
  // Writes what is waiting; false when the page is gone.
  auto flush = [&](Page& p) {
    while (p.out && p.sent < p.out->size()) {
      const ssize_t n =
          send(p.fd, p.out->data() + p.sent, p.out->size() - p.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        p.sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!p.waitingToWrite) watch(p, true);
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p.out.reset();
    p.sent = 0;
    p.lastSent = Clock::now();
    if (p.waitingToWrite) watch(p, false);
    return true;
  };
  auto queue = [&](Page& p, std::shared_ptr<const std::string> text) {
    p.out = std::move(text);
    p.sent = 0;
    return flush(p);
  };
  const auto ping = std::make_shared<const std::string>("event: ping\ndata: {}\n\n");

  epoll_event events[64];
  bool dirty = true;
  while (!stop_) {
    // After a pass that sent updates, another at once: an update may leave a page behind
    // the latest (a whole scene made a few frames ago).
    const int n = epoll_wait(epoll_, events, 64, dirty ? 0 : 1000);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) {
        uint64_t count;
        while (read(wake_, &count, sizeof count) > 0) {
        }
        dirty = true;
        continue;
      }
      auto it = pages.find(fd);
      if (it == pages.end()) continue;
      bool gone = (events[i].events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0;
      if (!gone && (events[i].events & EPOLLIN)) {
        // A page sends nothing on its stream; whatever comes is read and dropped, and the
        // end of its side ends the stream.
        char buf[512];
        const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        gone = r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      }
      if (!gone && (events[i].events & EPOLLOUT)) {
        gone = !flush(it->second);
        dirty = dirty || !it->second.out;  // drained: it may be behind again
      }
      if (gone) drop(fd);
    }
    if (stop_) break;

    // New streams; one a page had before ends.
    std::vector<Incoming> arrived;
    {
      std::lock_guard lock(mu_);
      arrived.swap(incoming_);
    }
    for (auto& in : arrived) {
      if (auto old = byId.find(in.page); old != byId.end()) drop(old->second);
      const int flags = fcntl(in.fd, F_GETFL);
      fcntl(in.fd, F_SETFL, flags | O_NONBLOCK);
      Page p;
      p.fd = in.fd;
      p.id = in.page;
      p.held = in.held;
      p.lastSent = Clock::now();
      if (in.life != Clock::duration::zero()) p.ends = p.lastSent + in.life;
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLRDHUP;
      ev.data.fd = in.fd;
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, in.fd, &ev) != 0) {
        close(in.fd);
        continue;
      }
      byId[p.id] = in.fd;
      pages.emplace(in.fd, std::move(p));
      count_ = pages.size();
      if (hooks_.connected) hooks_.connected(in.page);
      dirty = true;
    }

    // Every page that is not behind a full socket gets what brings it to the latest; pages
    // that hold the same are sent the same text, made once.
    const auto now = Clock::now();
    std::map<std::tuple<uint64_t, size_t, bool>, std::shared_ptr<Update>> made;
    std::vector<int> gone;
    bool sentAny = false;
    for (auto& [fd, p] : pages) {
      if (now >= p.ends || (p.out && now - p.lastSent > kStalled)) {
        gone.push_back(fd);
        continue;
      }
      if (p.out) continue;
      if (dirty) {
        auto& u = made[{p.held.version, p.held.soundNext, p.held.whole}];
        if (!u) {
          u = std::make_shared<Update>(source_(p.held));
          if (u->state == Update::Ready) u->data = "data: " + u->data + "\n\n";
        }
        if (u->state == Update::Ready) {
          sentAny = true;
          p.held.version = u->version;
          p.held.soundNext = u->soundNext;
          // The page's text is shared with the others sent the same.
          if (!queue(p, std::shared_ptr<const std::string>(u, &u->data))) gone.push_back(fd);
          continue;
        }
      }
      if (now - p.lastSent >= kPingEvery && !queue(p, ping)) gone.push_back(fd);
    }
    for (int fd : gone) drop(fd);
    dirty = sentAny;
  }
  while (!pages.empty()) drop(pages.begin()->first);
}

}  // namespace kinwell::app
