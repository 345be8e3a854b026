/*
 * Exchanges an expiring, one-use secret for a device token and later recognises that token.
 * NewSecret keeps only the secret's hash in memory; Redeem checks it, issues the token and adds
 * the token's hash to the devices file, which Valid reads again at each check. The pending secret
 * and the failure counts end with the process, while paired devices outlast it.
 */
#include "app/pairing.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kinwell::app {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
std::string Hex(const unsigned char* p, size_t n) {
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) out += fmt::format("{:02x}", p[i]);
  return out;
}

// CRYPTO_memcmp takes the same time wherever the texts differ, so timing does not show how much of
// a hash matched.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A missing, unparsable or wrongly shaped file reads as an empty list, so callers can use
// "devices" as an array without checking.
json ReadDevices(const std::string& file) {
  std::ifstream in(file);
  if (!in) return json{{"devices", json::array()}};
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("devices") || !j["devices"].is_array())
    return json{{"devices", json::array()}};
  return j;
}

// Written whole or not at all, readable by this user only.
bool WriteDevices(const std::string& file, const json& j) {
  // The temporary file sits beside the target so that the rename stays on one filesystem and
  // replaces the old file in one step.
  const std::string tmp = file + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const std::string text = j.dump(1) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}
}  // namespace

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random numbers from the system");
  return Hex(buf.data(), bytes);
}

std::string Sha256Hex(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot hash");
  return Hex(md, len);
}

Pairing::Pairing(std::string devicesFile, NowFn now)
    : file_(std::move(devicesFile)), now_(std::move(now)) {}

std::string Pairing::DevicesFile(const std::string& dataDir) {
  return (fs::path(dataDir) / "paired_devices.json").string();
}

std::string Pairing::NewSecret() {
  std::string secret = RandomHex(16);
  std::lock_guard lock(mu_);
  // There is one slot, so a new secret makes the previous one useless.
  secretHash_ = Sha256Hex(secret);
  secretExpiry_ = now_() + kSecretLife;
  return secret;
}

Pairing::Result Pairing::Redeem(const std::string& peer, const std::string& secret,
                                std::string* token) {
  std::lock_guard lock(mu_);
  const auto now = now_();
  auto& recent = failures_[peer];
  std::erase_if(recent, [&](Clock::time_point t) { return now - t >= kFailureWindow; });
  // Tested before the secret, so even a correct one is refused while the peer is limited. Refusals
  // here are not recorded as failures, so the limit lifts as old failures leave the window.
  if (static_cast<int>(recent.size()) >= kMaxFailures) return Result::Limited;
  if (secretHash_.empty() || now >= secretExpiry_ || !SameText(Sha256Hex(secret), secretHash_)) {
    recent.push_back(now);
    return Result::Invalid;
  }
  const std::string t = RandomHex(32);
  json devices = ReadDevices(file_);
  devices["devices"].push_back(json{{"sha256", Sha256Hex(t)}});
  // The hash is stored before the secret is cleared: if writing fails, the exception leaves the
  // secret usable and no token is handed out.
  if (!WriteDevices(file_, devices)) throw std::runtime_error("cannot store the paired device");
  secretHash_.clear();  // one use
  failures_.erase(peer);
  *token = t;
  return Result::Paired;
}

std::vector<std::string> Pairing::StoredHashes() const {
  std::vector<std::string> out;
  const json devices = ReadDevices(file_);
  for (const auto& d : devices["devices"])
    if (d.is_object() && d.contains("sha256") && d["sha256"].is_string())
      out.push_back(d["sha256"]);
  return out;
}

bool Pairing::Valid(const std::string& token) const {
  // Tokens are 32 random bytes in hex, hence 64 characters; other lengths are refused without
  // reading the file.
  if (token.size() != 64) return false;
  const std::string h = Sha256Hex(token);
  bool found = false;
  // SameText stands left of the || so that each stored hash is compared, even after a match.
  for (const auto& stored : StoredHashes()) found = SameText(stored, h) || found;
  return found;
}

std::string Pairing::CookieToken(const std::string& header) {
  const std::string name = std::string(kCookie) + "=";
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    size_t b = pos;
    while (b < end && header[b] == ' ') ++b;
    // Matching starts at the cookie's first character and includes the "=", so a longer name that
    // merely contains this one does not match.
    if (header.compare(b, name.size(), name) == 0)
      return header.substr(b + name.size(), end - b - name.size());
    pos = end + 1;
  }
  return "";
}

std::string Pairing::SetCookie(const std::string& token) {
  // 31536000 seconds are 365 days.
  return fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict; Max-Age=31536000", kCookie, token);
}

int Pairing::Forget(const std::string& devicesFile) {
  const int n = static_cast<int>(ReadDevices(devicesFile)["devices"].size());
  std::error_code ec;
  // With no file there is nothing to forget, and none is created.
  if (!fs::exists(devicesFile, ec)) return 0;
  return WriteDevices(devicesFile, json{{"devices", json::array()}}) ? n : -1;
}

}  // namespace kinwell::app
