/*
 * Decides which HTTP requests reach the app and lets other devices pair with it. The WebGuard
 * constructor turns the listening host into a set of accepted names, and Check tests each request
 * against that set, then against its origin, its peer or session, and its body size. InstallGuard
 * makes Check the server's pre-routing handler, so the pairing routes it adds run only for
 * requests that passed. A pairing starts with NewPairingUrl, whose one-time code comes back to
 * /pair, where Pair trades it for a session cookie that HasSession recognises later. Screen gives
 * the same refusals earlier, from the request's head alone.
 */
#include "app/web_guard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/http_transfer.h"
#include "app/qr_code.h"

namespace kinwell::app {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// An empty host counts as listening on every interface, like the two wildcard addresses.
bool IsAnyAddress(const std::string& host) {
  return host == "0.0.0.0" || host == "::" || host.empty();
}

// Every address of this machine's interfaces (what a phone on the network types).
// `first`: the first network (not loopback) IPv4 address, when there is one.
void AddInterfaceAddresses(std::set<std::string>& names, std::string* first) {
  ifaddrs* list = nullptr;
  // A failure here also skips the host name below, so the caller is left with the names it adds
  // itself.
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface without an address is listed with a null ifa_addr.
    if (!a->ifa_addr) continue;
    char buf[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf,
                sizeof buf);
    } else {
      continue;
    }
    names.insert(Lower(buf));
    if (first && a->ifa_addr->sa_family == AF_INET && !IsLoopback(buf) && IsLoopback(*first))
      *first = buf;
  }
  freeifaddrs(list);
  // The last byte is kept out of the call and stays zero, because gethostname need not terminate a
  // name it had to cut.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && *host) {
    names.insert(Lower(host));
    names.insert(Lower(host) + ".local");
  }
}

// Splits "name:port" or "[v6]:port"; the port is empty when absent.
bool SplitHost(const std::string& value, std::string* name, std::string* port) {
  // Traced: "[::1]:8080" has its bracket closed at index 4, so the name is "::1", the rest is
  // ":8080" and the port "8080". "localhost" gives an empty port. The port is not checked for
  // digits here; HostAllowed compares it as text.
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
  // A first colon that is not also the last means several colons without brackets, where address
  // and port can't be told apart.
  if (colon != std::string::npos && value.find(':') != colon) return false;  // bare v6
  *name = value.substr(0, colon);
  *port = colon == std::string::npos ? "" : value.substr(colon + 1);
  return true;
}

// Works by exclusion, so an unknown method counts as a change and has to pass the Origin test.
bool ChangesState(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// A browser opening a page (the address bar, a link, a QR code), not the page's own requests.
bool OpensPage(const httplib::Request& req) {
  // Requests a script makes usually accept anything or JSON without naming text/html, so they get
  // JSON errors instead of a page.
  return (req.method == "GET" || req.method == "HEAD") && req.path.rfind("/api/", 0) != 0 &&
         req.get_header_value("Accept").find("text/html") != std::string::npos;
}

// The unpaired page's own style, allowed by its hash: nothing else runs or loads there.
const char* const kHelpStyle =
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#e9e4f0;color:#2b2340;font-family:\"DejaVu Sans\",system-ui,sans-serif}"
    "main{max-width:22rem;margin:1.5rem;padding:1.75rem 1.5rem;background:#fff;border-radius:24px;"
    "box-shadow:0 12px 40px rgba(35,29,51,.18);text-align:center}"
    ".heart{font-size:3rem;line-height:1;color:#7c5cd6}"
    "h1{font-size:1.35rem;color:#3b2a66;margin:.75rem 0 .5rem}"
    "p{color:#4a3d66;line-height:1.45;margin:.6rem 0}"
    "ol{text-align:left;color:#4a3d66;line-height:1.45;padding-left:1.4rem}"
    "strong{color:#6a4fc4}";

// Packs three bytes into 24 bits and writes them as four 6-bit digits, so "Man" becomes "TWFu". A
// 32-byte SHA-256 digest makes ten full groups plus two spare bytes: 44 characters, the last one
// '='.
std::string Base64(const std::string& bytes) {
  static const char* const kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
  }
  // One spare byte gives two digits and "==", two give three digits and "=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Expects an even number of hex digits, as in a printed digest: a last odd digit is dropped, and
// std::stoi throws on a pair it can't read as a number.
std::string HexToBytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

// Building the body through the JSON library escapes quotes and control characters in `why`.
void RefuseJson(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
}

httplib::Headers AnswerHeaders() {
  return {{"Content-Security-Policy",
           "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
           "form-action 'none'; frame-ancestors 'none'"},
          {"X-Frame-Options", "DENY"},
          {"X-Content-Type-Options", "nosniff"}};
}

// A style hash in a policy is the Base64 of the raw digest, hence the way from hex to bytes to
// Base64. It is worked out once, on the first call, since the style is constant. `what` goes into
// the HTML as it stands, so pass plain text without markup.
void PairingHelpPage(httplib::Response& res, int status, const std::string& what) {
  static const std::string policy = fmt::format(
      "default-src 'none'; style-src 'sha256-{}'; base-uri 'none'; form-action 'none'; "
      "frame-ancestors 'none'",
      Base64(HexToBytes(Sha256Hex(kHelpStyle))));
  res.status = status;
  // The style is an argument and not part of the format string, as fmt would read its braces as
  // fields. Nothing may be added between the style tags: the hash covers exactly the bytes of
  // kHelpStyle, and one more space would make the browser ignore the style.
  res.set_content(
      fmt::format(
          "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
          "<title>Pair this phone with Kinwell</title><style>{}</style></head><body><main>"
          "<div class=\"heart\" aria-hidden=\"true\">&#9829;</div>"
          "<h1>Pair this phone with Kinwell</h1><p>{}</p><ol>"
          "<li>On the computer that runs Kinwell, open the side panel and tap "
          "<strong>Show a pairing code</strong>.</li>"
          "<li>Scan the QR code with this phone, or open the pairing address it shows.</li>"
          "</ol><p>A pairing address works once, within 10 minutes.</p></main></body></html>\n",
          kHelpStyle, what),
      "text/html; charset=utf-8");
  // The one policy of this page: several would all apply.
  res.headers.erase("Content-Security-Policy");
  // The erase has to come first, because set_header adds a second header of the same name instead
  // of replacing the old one.
  res.set_header("Content-Security-Policy", policy);
  // Keeps a stored refusal from being shown again once the phone has paired.
  res.set_header("Cache-Control", "no-store");
}

WebGuard::WebGuard(GuardOptions options) : options_(std::move(options)) {
  const std::string host = Lower(options_.host);
  publicAddress_ = host;
  if (IsAnyAddress(host)) {
    // Set before the call below, which replaces only a loopback address. With no network address
    // found, the pairing address stays on 127.0.0.1.
    publicAddress_ = "127.0.0.1";
    AddInterfaceAddresses(names_, &publicAddress_);
    names_.insert("localhost");
  } else {
    names_.insert(host);
    // "localhost" resolves to the loopback address the page was opened on.
    if (host == "127.0.0.1" || host == "::1") names_.insert("localhost");
  }
  // A null pairing_ is what turns pairing off: /pair is then no special path, HasSession is false
  // and any peer that is not local gets 401.
  if (!options_.devicesFile.empty()) pairing_ = std::make_unique<Pairing>(options_.devicesFile);
}

// `lan` is enough by itself, whatever the host. "localhost" is compared as a name, in any letter
// case.
bool NeedsPairing(const std::string& host, bool lan) {
  return lan || !(IsLoopback(host) || Lower(host) == "localhost");
}

bool WebGuard::IsLocalPeer(const std::string& address) const {
  if (options_.localPeers.empty()) return IsLoopback(address);
  for (const auto& p : options_.localPeers)
    if (p == address || "::ffff:" + p == address) return true;
  return false;
}

std::string WebGuard::NewPairingUrl() {
  if (!pairing_) return "";
  const std::string host =
      publicAddress_.find(':') == std::string::npos ? publicAddress_ : "[" + publicAddress_ + "]";
  return fmt::format("http://{}:{}/pair?code={}", host, options_.port, pairing_->NewSecret());
}

// Uses pairing_ without a test, so it may be called only when pairing is on, as Check makes sure.
void WebGuard::Pair(const httplib::Request& req, httplib::Response& res) const {
  // A paired phone opening its used pairing link again simply gets the app; the secret, if
  // still unused, stays for another device.
  if (pairing_->Valid(Pairing::CookieToken(req.get_header_value("Cookie")))) {
    // 303 makes the browser fetch "/" with GET, which also takes the used code out of the address
    // bar.
    res.status = 303;
    res.set_header("Location", "/");
    return;
  }
  const bool page = OpensPage(req);
  std::string token;
  // The peer's address goes along with the code, and `token` is read only in the Paired case. A
  // request without a code passes an empty string.
  switch (pairing_->Redeem(req.remote_addr, req.get_param_value("code"), &token)) {
    case Pairing::Result::Paired:
      res.status = 303;
      // The cookie travels with the redirect, so the browser's next request, for "/", already
      // carries the session.
      res.set_header("Set-Cookie", Pairing::SetCookie(token));
      res.set_header("Cache-Control", "no-store");
      res.set_header("Location", "/");
      return;
    case Pairing::Result::Invalid:
      if (page)
        return PairingHelpPage(res, 401,
                               "This pairing address has expired or was used: make a new one "
                               "on the computer.");
      return RefuseJson(
          res, 401, "this pairing address has expired or was used: make a new one on the computer");
    case Pairing::Result::Limited:
      if (page)
        return PairingHelpPage(res, 429,
                               "Too many pairing attempts: wait a minute, then open a fresh "
                               "pairing address.");
      return RefuseJson(res, 429, "too many pairing attempts: wait a minute");
  }
}

// The name and the port must both match. With port 8080, "localhost:8080" can pass but "localhost"
// can't, since a Host without a port means 80. A missing header arrives as an empty string, which
// SplitHost refuses.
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
  // Comes first and binds local peers too: a browser on this computer can be brought here under a
  // foreign host name, and its address alone would pass as local.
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
  // Stands before the session test because a device that is pairing has no session yet, but after
  // the Host and Origin tests, which apply to pairing as well.
  if (pairing_ && req.path == "/pair") {
    Pair(req, res);
    return R::Handled;
  }
  if (!IsLocalPeer(req.remote_addr) && !HasSession(req)) {
    // A phone's browser gets a page that says how to pair; the page's requests keep JSON.
    if (OpensPage(req))
      PairingHelpPage(res, 401, "This phone is not paired with this Kinwell yet.");
    else RefuseJson(res, 401, "pair this device first");
    return R::Handled;
  }
  // Only a restored backup may be large; the body is not read yet.
  const size_t cap = req.path.rfind("/api/restore", 0) == 0 ? options_.maxUpload : options_.maxBody;
  // A body of exactly the cap passes: with the default maxBody, 65536 bytes go on and 65537 get
  // 413. A number too big for strtoull comes back as its maximum, so it is refused as well.
  if (req.has_header("Content-Length") &&
      std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > cap) {
    RefuseJson(res, 413, "the request is too large");
    return R::Handled;
  }
  // A body sent in chunks has no length to check before it is read, and the server reads up
  // to a restore's limit: only a restore may come that way.
  if (cap == options_.maxBody && req.has_header("Transfer-Encoding")) {
    RefuseJson(res, 411, "a request body needs a Content-Length");
    return R::Handled;
  }
  return R::Unhandled;
}

bool WebGuard::HasSession(const httplib::Request& req) const {
  return pairing_ && pairing_->Valid(Pairing::CookieToken(req.get_header_value("Cookie")));
}

// False only means that the request may go on to a worker, where Check runs in full. A request
// that gets past the first test ends in Check at the session test at the latest, with 401.
bool WebGuard::Screen(const httplib::Request& req, httplib::Response& res) const {
  // Pairing itself (its secret, its limit of tries) is left to the guard on a worker.
  if (IsLocalPeer(req.remote_addr) || (pairing_ && req.path == "/pair") || HasSession(req))
    return false;
  return Check(req, res) == httplib::Server::HandlerResponse::Handled;
}

void InstallGuard(httplib::Server& server, WebGuard& guard) {
  server.set_default_headers(AnswerHeaders());
  // The server knows one limit for all paths, so it gets the larger; the smaller one for ordinary
  // requests is kept only by Check.
  server.set_payload_max_length(std::max(guard.Options().maxBody, guard.Options().maxUpload));
  server.set_pre_routing_handler([&guard](const httplib::Request& req, httplib::Response& res) {
    return guard.Check(req, res);
  });
  server.Get("/api/pairing", [&guard](const httplib::Request&, httplib::Response& res) {
    res.set_content(nlohmann::json{{"lan", guard.CanPair()}}.dump(), "application/json");
  });
  // A new pairing address for the side panel; only on this machine's own screen.
  server.Post("/api/pairing", [&guard](const httplib::Request& req, httplib::Response& res) {
    // A paired phone passes Check with its session, so this separate test is what keeps it from
    // inviting further devices.
    if (!guard.IsLocalPeer(req.remote_addr))
      return RefuseJson(res, 403, "pair new devices on the computer");
    if (!guard.CanPair()) return RefuseJson(res, 400, "pairing needs kinwell serve --lan");
    // Made once, after both refusals, so that a refused request creates no secret and the terminal
    // and the reply show the same one.
    const std::string url = guard.NewPairingUrl();
    fmt::print("{}", PairingBanner(url));
    // Output to a pipe or a file is buffered, and the banner could otherwise appear long after its
    // code ran out.
    std::fflush(stdout);
    res.set_content(
        nlohmann::json{
            {"url", url},
            {"svg", QrSvg(url)},
            {"minutes",
             std::chrono::duration_cast<std::chrono::minutes>(Pairing::kSecretLife).count()}}
            .dump(),
        "application/json");
  });
}

// The 10 minutes here and in PairingHelpPage are fixed text, while the reply of the pairing route
// takes its minutes from Pairing::kSecretLife. Change them together.
std::string PairingBanner(const std::string& url) {
  return fmt::format("Pair a phone: open {} (once, within 10 minutes), or scan:\n{}", url,
                     QrTerminal(url));
}

}  // namespace kinwell::app
