#include "app/web_guard.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kinwell::app {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsAnyAddress(const std::string& host) { return host == "0.0.0.0" || host == "::" || host.empty(); }

// Every address of this machine's interfaces (what a phone on the network types).
void AddInterfaceAddresses(std::set<std::string>& names) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    char buf[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf, sizeof buf);
    } else {
      continue;
    }
    names.insert(Lower(buf));
  }
  freeifaddrs(list);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && *host) {
    names.insert(Lower(host));
    names.insert(Lower(host) + ".local");
  }
}

// Splits "name:port" or "[v6]:port"; the port is empty when absent.
bool SplitHost(const std::string& value, std::string* name, std::string* port) {
  if (value.empty()) return false;
  if (value[0] == '[') {
    const auto close = value.find(']');
    if (close == std::string::npos) return false;
    *name = value.substr(1, close - 1);
    const std::string rest = value.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    *port = rest.empty() ? "" : rest.substr(1);
    return true;
  }
  const auto colon = value.rfind(':');
  if (colon != std::string::npos && value.find(':') != colon) return false;  // bare v6
  *name = value.substr(0, colon);
  *port = colon == std::string::npos ? "" : value.substr(colon + 1);
  return true;
}

bool ChangesState(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

}  // namespace

void RefuseJson(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
}

WebGuard::WebGuard(GuardOptions options) : options_(std::move(options)) {
  const std::string host = Lower(options_.host);
  if (IsAnyAddress(host)) {
    AddInterfaceAddresses(names_);
    names_.insert("localhost");
  } else {
    names_.insert(host);
    // "localhost" resolves to the loopback address the page was opened on.
    if (host == "127.0.0.1" || host == "::1") names_.insert("localhost");
  }
}

bool WebGuard::HostAllowed(const std::string& hostHeader) const {
  std::string name, port;
  if (!SplitHost(Lower(hostHeader), &name, &port)) return false;
  const std::string want = std::to_string(options_.port);
  if (port.empty() ? options_.port != 80 : port != want) return false;
  return names_.count(name) > 0;
}

bool WebGuard::OriginAllowed(const std::string& origin) const {
  const std::string o = Lower(origin);
  const std::string scheme = "http://";
  if (o.rfind(scheme, 0) != 0) return false;  // "null", https, file, another scheme
  std::string rest = o.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  return rest.find('/') == std::string::npos && HostAllowed(rest);
}

httplib::Server::HandlerResponse WebGuard::Check(const httplib::Request& req,
                                                 httplib::Response& res) const {
  using R = httplib::Server::HandlerResponse;
  if (!HostAllowed(req.get_header_value("Host"))) {
    RefuseJson(res, 403, "this server answers only at its own address");
    return R::Handled;
  }
  // Browsers send Origin on every cross-site state change; a tool without one is not a page.
  if (ChangesState(req.method) && req.has_header("Origin") &&
      !OriginAllowed(req.get_header_value("Origin"))) {
    RefuseJson(res, 403, "only the app's own page may change it");
    return R::Handled;
  }
  return R::Unhandled;
}

void InstallGuard(httplib::Server& server, const WebGuard& guard) {
  server.set_payload_max_length(guard.Options().maxBody);
  server.set_pre_routing_handler(
      [&guard](const httplib::Request& req, httplib::Response& res) { return guard.Check(req, res); });
}

}  // namespace kinwell::app
