#pragma once
// What the web server lets through before a request reaches the app: only its own page, on
// the address it answers on, with bodies of a sane size.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

#include "app/pairing.h"

namespace kinwell::app {

struct GuardOptions {
  explicit GuardOptions(std::string hostIn = "127.0.0.1", int portIn = 8080)
      : host(std::move(hostIn)), port(portIn) {}
  std::string host;  // the address the server listens on
  int port;
  size_t maxBody = 64 * 1024;            // bytes of a request body
  size_t maxUpload = 129 * 1024 * 1024;  // bytes of an uploaded backup (/api/restore...)
  // Peer addresses that count as this machine; empty: any loopback address.
  std::vector<std::string> localPeers;
  // Where paired devices' session hashes are kept; empty: no pairing (loopback only).
  std::string devicesFile;
};

class WebGuard {
 public:
  explicit WebGuard(GuardOptions options);

  // Before routing: 403 for a Host that is not one of the server's own names (a DNS-rebinding
  // page) and for a state change whose Origin is another site's; 401 for a peer that is not
  // this machine and holds no paired session; /pair exchanges a pairing secret for one.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) const;
  // For a peer that is not this machine, with the request's head only: true with the answer
  // in `res` when it holds no paired session (and is not pairing), so that it is refused
  // before it can hold one of the server's threads.
  bool Screen(const httplib::Request& req, httplib::Response& res) const;
  bool HostAllowed(const std::string& hostHeader) const;
  bool OriginAllowed(const std::string& origin) const;
  bool IsLocalPeer(const std::string& address) const;

  // A new pairing address (one-time secret), or empty without pairing.
  std::string NewPairingUrl();
  bool CanPair() const { return pairing_ != nullptr; }

  // The host names the server answers to (without the port).
  const std::set<std::string>& Names() const { return names_; }
  const GuardOptions& Options() const { return options_; }

 private:
  void Pair(const httplib::Request& req, httplib::Response& res) const;
  bool HasSession(const httplib::Request& req) const;

  GuardOptions options_;
  std::set<std::string> names_;
  std::string publicAddress_;  // the address a phone on the network opens
  std::unique_ptr<Pairing> pairing_;
};

// Hooks the guard into the server: pre-routing check, body limit, JSON error for a body over
// the limit. The guard must outlive the server.
void InstallGuard(httplib::Server& server, WebGuard& guard);

// Whether serving on `host` lets other machines in, so that they must pair (--lan, or a
// --host that is not loopback).
bool NeedsPairing(const std::string& host, bool lan);

// The pairing address as text and QR code for the terminal.
std::string PairingBanner(const std::string& url);

// A JSON error answer: {"error": why}.
void RefuseJson(httplib::Response& res, int status, const std::string& why);

// Headers of every answer: no other site may frame the page, the browser takes each file as
// the type it is sent as, and the page runs only its own scripts and styles.
httplib::Headers AnswerHeaders();

// A page in the app's look for a phone that cannot use the app yet: what happened (`what`)
// and how to pair.
void PairingHelpPage(httplib::Response& res, int status, const std::string& what);

}  // namespace kinwell::app
