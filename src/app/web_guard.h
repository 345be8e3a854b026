#pragma once
// What the web server lets through before a request reaches the app: only its own page, on
// the address it answers on, with bodies of a sane size.
#include <cstddef>
#include <set>
#include <string>

#include <httplib.h>

namespace kinwell::app {

struct GuardOptions {
  std::string host = "127.0.0.1";  // the address the server listens on
  int port = 8080;
  size_t maxBody = 64 * 1024;  // bytes of a request body
};

class WebGuard {
 public:
  explicit WebGuard(GuardOptions options);

  // Before routing: 403 for a Host that is not one of the server's own names (a DNS-rebinding
  // page) and for a state change whose Origin is another site's.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) const;
  bool HostAllowed(const std::string& hostHeader) const;
  bool OriginAllowed(const std::string& origin) const;

  // The host names the server answers to (without the port).
  const std::set<std::string>& Names() const { return names_; }
  const GuardOptions& Options() const { return options_; }

 private:
  GuardOptions options_;
  std::set<std::string> names_;
};

// Hooks the guard into the server: pre-routing check, body limit, JSON error for a body over
// the limit. The guard must outlive the server.
void InstallGuard(httplib::Server& server, const WebGuard& guard);

// A JSON error answer: {"error": why}.
void RefuseJson(httplib::Response& res, int status, const std::string& why);

}  // namespace kinwell::app
