#pragma once
// The server's connections before a request reaches one of its threads. Every request head is
// gathered by one waiting thread and must be complete within a deadline; only then does a
// worker thread read and answer it, and between requests a kept-alive connection waits there
// again. Loopback connections must come from the account that runs the server; another
// machine's peer may hold only a few connections and is answered at once, without a worker,
// when it may not use the app.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

namespace kinwell::app {

// The account that owns the socket at the other end of a TCP connection made on this machine
// (looked up through the kernel's socket diagnostics); nullopt when no socket of this machine
// is that end (another machine's, or one already gone).
std::optional<uid_t> PeerSocketOwner(int fd);

struct GateOptions {
  size_t workers = 64;
  // A whole request head, counted from the connection or from the last answer on it.
  std::chrono::milliseconds headDeadline{std::chrono::seconds(5)};
  // How long a kept-alive connection may stay silent after an answer.
  std::chrono::milliseconds keepAlive{std::chrono::seconds(1)};
  size_t maxHead = 16 * 1024;  // bytes of a request head
  // Open connections of one peer that is not this machine.
  int maxPerNetworkPeer = 16;
  int ioTimeoutMs = 1000;  // one wait to read a body or write an answer
  // Whether a peer address counts as this machine.
  std::function<bool(const std::string&)> isLocal;
  // A network peer's request with its head only: true with the answer in `res` when it is
  // refused without reaching a worker.
  std::function<bool(const httplib::Request&, httplib::Response&)> screen;
  httplib::Headers answerHeaders;  // sent with every answer the gate makes itself
};

class GatedServer : public httplib::Server {
 public:
  explicit GatedServer(GateOptions options);
  ~GatedServer() override;
  GatedServer(const GatedServer&) = delete;
  GatedServer& operator=(const GatedServer&) = delete;

  // bind_to_port with a deep queue of connections not yet accepted (the library asks for 5;
  // a burst of a page's requests would wait a second for a retried handshake).
  bool Bind(const std::string& host, int port);
  // After stop() and the end of listen_after_bind(): closes the connections waiting for a
  // head and waits for the workers to finish the requests they hold.
  void Close();

 private:
  struct Conn;
  bool process_and_close_socket(socket_t sock) override;
  void WaitLoop();
  // Waits for the connection's next head, `limit` from now; mu_ held.
  void Watch(const std::shared_ptr<Conn>& conn, std::chrono::milliseconds limit);
  // Looks at what has come of a waiting connection's head; mu_ held.
  void Look(const std::shared_ptr<Conn>& conn, uint32_t events);
  void Work(std::shared_ptr<Conn> conn);
  // No longer waiting nor counted for its peer; mu_ held.
  void Detach(const std::shared_ptr<Conn>& conn);
  void Drop(const std::shared_ptr<Conn>& conn);  // detached and closed; mu_ held
  void AnswerAndClose(int fd, int status, const std::string& why);
  void AnswerAndClose(int fd, httplib::Response& res);

  GateOptions options_;
  uid_t owner_;
  int epoll_ = -1;
  int wake_ = -1;
  std::mutex mu_;
  bool closing_ = false;
  std::map<int, std::shared_ptr<Conn>> waiting_;
  std::map<std::string, int> perPeer_;
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::thread waiter_;
};

}  // namespace kinwell::app
