#pragma once
// Pairing a phone with `serve --lan`: a one-time secret in a pairing address is exchanged for
// a session cookie; the data directory keeps only the sessions' hashes.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kinwell::app {

class Pairing {
 public:
  using Clock = std::chrono::steady_clock;
  using NowFn = std::function<Clock::time_point()>;
  static constexpr auto kSecretLife = std::chrono::minutes(10);
  // Failed attempts a peer may make within kFailureWindow before it is refused for a while.
  static constexpr int kMaxFailures = 5;
  static constexpr auto kFailureWindow = std::chrono::minutes(1);
  static constexpr const char* kCookie = "kinwell_session";

  // `devicesFile` holds the paired sessions' hashes (created on the first pairing).
  explicit Pairing(std::string devicesFile, NowFn now = Clock::now);

  // A fresh secret, valid for kSecretLife and one use; it replaces the one before.
  std::string NewSecret();

  enum class Result { Paired, Invalid, Limited };
  // Exchanges a secret for a session token (set in *token on Paired).
  Result Redeem(const std::string& peer, const std::string& secret, std::string* token);
  // Whether a session token is one of a paired device (read from the file each time, so
  // that `--forget-devices` takes effect on a running server).
  bool Valid(const std::string& token) const;
  // The value of our session cookie in a Cookie header, or empty.
  static std::string CookieToken(const std::string& cookieHeader);
  static std::string SetCookie(const std::string& token);

  // Forgets every paired device; returns how many there were, or -1 when the file cannot be
  // written.
  static int Forget(const std::string& devicesFile);
  static std::string DevicesFile(const std::string& dataDir);

 private:
  std::vector<std::string> StoredHashes() const;

  std::string file_;
  NowFn now_;
  mutable std::mutex mu_;
  std::string secretHash_;
  Clock::time_point secretExpiry_{};
  std::map<std::string, std::vector<Clock::time_point>> failures_;  // peer -> recent failures
};

// Random bytes from the system's generator as lowercase hex; throws when none are available.
std::string RandomHex(size_t bytes);
std::string Sha256Hex(const std::string& data);

}  // namespace kinwell::app
