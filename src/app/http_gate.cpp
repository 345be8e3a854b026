#include "app/http_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/http_transfer.h"

namespace kinwell::app {
namespace {
using Clock = std::chrono::steady_clock;

std::string NumericAddress(const sockaddr_storage& a, socklen_t len, int* port) {
  char host[NI_MAXHOST] = {};
  char serv[NI_MAXSERV] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "";
  if (port) *port = std::atoi(serv);
  return host;
}

// An address and port in the form the diagnostics ask for; an IPv4 address seen through an
// IPv6 socket is the IPv4 socket's at the other end.
struct Endpoint {
  int family = 0;
  uint16_t port = 0;  // network order
  uint32_t addr[4] = {};
};

bool ToEndpoint(const sockaddr_storage& a, Endpoint* e) {
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    e->family = AF_INET;
    e->port = v4.sin_port;
    e->addr[0] = v4.sin_addr.s_addr;
    return true;
  }
  if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    e->port = v6.sin6_port;
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
      e->family = AF_INET;
      std::memcpy(&e->addr[0], &v6.sin6_addr.s6_addr[12], 4);
    } else {
      e->family = AF_INET6;
      std::memcpy(e->addr, &v6.sin6_addr, 16);
    }
    return true;
  }
  return false;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 408:
      return "Request Timeout";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// The request line and headers of a complete head (up to its blank line).
bool ParseHead(const std::string& head, httplib::Request& req) {
  size_t pos = head.find("\r\n");
  const std::string line = head.substr(0, pos);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = line.substr(sp2 + 1);
  req.path = req.target.substr(0, req.target.find('?'));
  for (pos += 2; pos < head.size();) {
    const size_t end = head.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    const std::string h = head.substr(pos, end - pos);
    const size_t colon = h.find(':');
    if (colon != std::string::npos) {
      size_t v = colon + 1;
      while (v < h.size() && (h[v] == ' ' || h[v] == '\t')) ++v;
      req.headers.emplace(h.substr(0, colon), h.substr(v));
    }
    pos = end + 2;
  }
  return true;
}

// One connection's reads and writes for a worker: the head the waiting thread saw first, then
// the socket itself, each wait bounded.
class GateStream : public httplib::Stream {
 public:
  GateStream(int fd, std::string peer, int port, int timeoutMs)
      : fd_(fd), peer_(std::move(peer)), port_(port), timeoutMs_(timeoutMs) {}

  // Takes exactly the head's bytes off the socket, so that nothing of a next request is read.
  bool Preload(size_t n) {
    buf_.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd_, buf_.data() + got, n - got, 0);
      if (r > 0) {
        got += static_cast<size_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && errno == EAGAIN && Wait(POLLIN)) {
        continue;
      } else {
        return false;
      }
    }
    return true;
  }

  bool is_readable() const override { return pos_ < buf_.size() || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT) && Alive(); }
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ < buf_.size()) {
      const size_t n = std::min(size, buf_.size() - pos_);
      std::memcpy(ptr, buf_.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      const ssize_t r = ::recv(fd_, ptr, size, 0);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if (errno != EAGAIN || !Wait(POLLIN)) return -1;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      const ssize_t r = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if (errno != EAGAIN || !Wait(POLLOUT)) return -1;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      ip = NumericAddress(a, len, &port);
  }
  socket_t socket() const override { return fd_; }

 private:
  bool Wait(short what) const {
    pollfd p{fd_, what, 0};
    for (;;) {
      const int r = ::poll(&p, 1, timeoutMs_);
      if (r < 0 && errno == EINTR) continue;
      return r > 0 && (p.revents & (what | POLLHUP | POLLERR));
    }
  }
  // A peer that closed its end has sent its last byte: a stream to it ends.
  bool Alive() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
  }

  int fd_;
  std::string peer_;
  int port_;
  int timeoutMs_;
  std::string buf_;
  size_t pos_ = 0;
};

// The listening loop hands each accepted socket straight to the gate, on its own thread.
class AtOnce : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

std::optional<uid_t> PeerSocketOwner(int fd) {
  sockaddr_storage local{}, peer{};
  socklen_t llen = sizeof local, plen = sizeof peer;
  Endpoint us, them;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &llen) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0 ||
      !ToEndpoint(local, &us) || !ToEndpoint(peer, &them))
    return std::nullopt;
  const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return std::nullopt;
  struct {
    nlmsghdr h;
    inet_diag_req_v2 r;
  } ask{};
  ask.h.nlmsg_len = sizeof ask;
  ask.h.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.h.nlmsg_flags = NLM_F_REQUEST;
  ask.r.sdiag_family = static_cast<uint8_t>(them.family);
  ask.r.sdiag_protocol = IPPROTO_TCP;
  ask.r.idiag_states = ~0u;
  // The other end's socket: its own address and port are the peer's, its remote ours.
  ask.r.id.idiag_sport = them.port;
  ask.r.id.idiag_dport = us.port;
  std::memcpy(ask.r.id.idiag_src, them.addr, sizeof them.addr);
  std::memcpy(ask.r.id.idiag_dst, us.addr, sizeof us.addr);
  ask.r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<uid_t> owner;
  if (::sendto(nl, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) char buf[8192];
    pollfd p{nl, POLLIN, 0};
    if (::poll(&p, 1, 1000) > 0) {
      const ssize_t n = ::recv(nl, buf, sizeof buf, 0);
      auto* h = reinterpret_cast<nlmsghdr*>(buf);
      if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (m->id.idiag_sport == them.port && m->id.idiag_dport == us.port) owner = m->idiag_uid;
      }
    }
  }
  ::close(nl);
  return owner;
}

struct GatedServer::Conn {
  int fd;
  std::string peer;
  int port = 0;
  bool local = false;
  // Another account's connection: answered with a refusal once its head is in.
  bool foreign = false;
  bool begun = false;  // bytes of the awaited head have come
  Clock::time_point deadline;
  size_t headSize = 0;
};

GatedServer::GatedServer(GateOptions options) : options_(std::move(options)), owner_(::geteuid()) {
  new_task_queue = [] { return new AtOnce; };
  // Without SO_REUSEPORT (the library's default sets it): a second server on a taken port
  // must fail to bind, not share the port's connections.
  set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  set_default_headers(options_.answerHeaders);
  // What the answers' Keep-Alive header tells the client.
  set_keep_alive_timeout(std::max<time_t>(
      1, std::chrono::duration_cast<std::chrono::seconds>(options_.keepAlive).count()));
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  workers_ = std::make_unique<httplib::ThreadPool>(options_.workers);
  waiter_ = std::thread([this] { WaitLoop(); });
}

GatedServer::~GatedServer() {
  Close();
  ::close(epoll_);
  ::close(wake_);
}

bool GatedServer::Bind(const std::string& host, int port) {
  if (!bind_to_port(host, port)) return false;
  ::listen(svr_sock_, SOMAXCONN);
  return true;
}

void GatedServer::Close() {
  {
    std::lock_guard lock(mu_);
    if (closing_) return;
    closing_ = true;
    while (!waiting_.empty()) Drop(std::shared_ptr<Conn>(waiting_.begin()->second));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
  waiter_.join();
  workers_->shutdown();
}

bool GatedServer::process_and_close_socket(socket_t sock) {
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  auto conn = std::make_shared<Conn>();
  conn->fd = sock;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    conn->peer = NumericAddress(a, len, &conn->port);
  conn->local = options_.isLocal && options_.isLocal(conn->peer);
  if (conn->local) {
    // Another account's program on this machine is not the owner, whatever its address.
    const auto owner = PeerSocketOwner(sock);
    conn->foreign = owner ? *owner != owner_ : IsLoopback(conn->peer);
  }
  std::lock_guard lock(mu_);
  if (closing_) {
    ::close(sock);
    return true;
  }
  if (!conn->local && perPeer_[conn->peer] >= options_.maxPerNetworkPeer) {
    AnswerAndClose(sock, 503, "too many connections from this device");
    return true;
  }
  ++perPeer_[conn->peer];
  conn->begun = true;  // a new connection's head is timed from the connection
  Watch(conn, options_.headDeadline);
  return true;
}

void GatedServer::Watch(const std::shared_ptr<Conn>& conn, std::chrono::milliseconds limit) {
  conn->deadline = Clock::now() + limit;
  waiting_[conn->fd] = conn;
  epoll_event ev{};
  // Edge-triggered: the head is only looked at (MSG_PEEK) until it is whole, so a level
  // would report the same bytes again and again.
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  ev.data.fd = conn->fd;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, conn->fd, &ev);
}

void GatedServer::Detach(const std::shared_ptr<Conn>& conn) {
  if (waiting_.erase(conn->fd)) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, conn->fd, nullptr);
  if (!conn->local && --perPeer_[conn->peer] <= 0) perPeer_.erase(conn->peer);
}

void GatedServer::Drop(const std::shared_ptr<Conn>& conn) {
  Detach(conn);
  ::shutdown(conn->fd, SHUT_RDWR);
  ::close(conn->fd);
}

void GatedServer::WaitLoop() {
  std::vector<epoll_event> events(64);
  for (;;) {
    const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 200);
    std::lock_guard lock(mu_);
    if (closing_) return;
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == wake_) continue;
      auto it = waiting_.find(events[i].data.fd);
      // A copy: looking may take it out of the map.
      if (it != waiting_.end()) Look(std::shared_ptr<Conn>(it->second), events[i].events);
    }
    // Heads not whole by their deadline: dripped one byte at a time, or never sent.
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Conn>> late;
    for (const auto& [fd, conn] : waiting_)
      if (now >= conn->deadline) late.push_back(conn);
    for (const auto& conn : late) Drop(conn);
  }
}

void GatedServer::Look(const std::shared_ptr<Conn>& conn, uint32_t events) {
  std::string buf(options_.maxHead, '\0');
  const ssize_t n = ::recv(conn->fd, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Drop(conn);
  if (n < 0) return;
  if (!conn->begun) {
    conn->begun = true;
    conn->deadline = Clock::now() + options_.headDeadline;
  }
  buf.resize(static_cast<size_t>(n));
  const size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buf.size() >= options_.maxHead) {
      Detach(conn);
      AnswerAndClose(conn->fd, 431, "the request head is too large");
    } else if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
      Drop(conn);
    }
    return;
  }
  conn->headSize = end + 4;
  Detach(conn);
  if (conn->foreign)
    return AnswerAndClose(conn->fd, 403, "only the account that runs Kinwell may use it");
  if (!conn->local && options_.screen) {
    httplib::Request req;
    req.remote_addr = conn->peer;
    req.remote_port = conn->port;
    httplib::Response res;
    if (ParseHead(buf.substr(0, conn->headSize), req) && options_.screen(req, res))
      return AnswerAndClose(conn->fd, res);
  }
  // Counted again while a worker holds it.
  if (!conn->local) ++perPeer_[conn->peer];
  workers_->enqueue([this, conn] { Work(conn); });
}

void GatedServer::Work(std::shared_ptr<Conn> conn) {
  GateStream stream(conn->fd, conn->peer, conn->port, options_.ioTimeoutMs);
  bool ok = stream.Preload(conn->headSize);
  bool closed = false;
  bool stopping;
  {
    std::lock_guard lock(mu_);
    stopping = closing_;
  }
  if (ok) ok = process_request(stream, stopping, closed, {});
  std::lock_guard lock(mu_);
  // A kept-alive connection waits for its next head without a worker.
  if (ok && !closed && !closing_) {
    conn->begun = false;
    return Watch(conn, options_.keepAlive);
  }
  Drop(conn);
}

void GatedServer::AnswerAndClose(int fd, int status, const std::string& why) {
  httplib::Response res;
  res.status = status;
  res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
  AnswerAndClose(fd, res);
}

void GatedServer::AnswerAndClose(int fd, httplib::Response& res) {
  for (const auto& [k, v] : options_.answerHeaders)
    if (!res.has_header(k.c_str())) res.set_header(k, v);
  std::string text = fmt::format("HTTP/1.1 {} {}\r\n", res.status, Reason(res.status));
  for (const auto& [k, v] : res.headers)
    if (k != "Content-Length" && k != "Connection") text += fmt::format("{}: {}\r\n", k, v);
  text += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", res.body.size());
  text += res.body;
  // Small enough for the socket's buffer; what does not fit is dropped with the connection.
  [[maybe_unused]] const ssize_t w =
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
  // The request is read off first: closing with it unread would reset the connection and
  // could take the answer with it.
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  ::close(fd);
}

}  // namespace kinwell::app
