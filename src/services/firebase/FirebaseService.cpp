/*
 * Imitates the Firebase services the app uses: dependency check, analytics, crash reports,
 * messaging, dynamic links and remote config. Apply changes stored settings or injects messages
 * and links, and delayed answers pass through Later on the engine loop. Messages and links that
 * arrive without a subscriber wait in queues until one registers. Remote values take two steps, a
 * fetch and then an activation, and lookups see only the activated set. Settings live in the data
 * directory, but remote values live in the cloud directory, so the two are saved separately.
 */
#include "services/firebase/FirebaseService.h"

#include "services/durable_file.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "services/analytics_record.h"

namespace kinwell::services {
namespace fs = std::filesystem;

const char* ToString(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators above.
  return "UnavailableOther";
}

namespace {
std::string ValueText(const FirebaseParameter& p) {
  if (auto* s = std::get_if<std::string>(&p.value)) return *s;
  if (auto* i = std::get_if<int64_t>(&p.value)) return std::to_string(*i);
  // Whatever is neither text nor integer must be a double here; std::get throws for another
  // alternative.
  return fmt::format("{}", std::get<double>(p.value));
}

// The whole text must be a number: "0.5" gives 0.5, while an empty text, "0.5s" and "-1" give
// nothing.
std::optional<double> ParseSeconds(const std::string& t) {
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v < 0) return std::nullopt;
  return v;
}
}  // namespace

FirebaseService::FirebaseService(ServiceContext ctx) : ctx_(std::move(ctx)) {}

nlohmann::json& FirebaseService::S() {
  // The file is read on first use only; after that the copy in memory is what counts, and
  // SaveSettings writes it back whole.
  if (!loaded_) {
    settings_ = LoadJsonFile(SettingsPath());
    loaded_ = true;
  }
  return settings_;
}

std::string FirebaseService::SettingsPath() const {
  return (fs::path(ctx_.dataDir) / "firebase_settings.json").string();
}
std::string FirebaseService::RemotePath() const {
  return (fs::path(ctx_.cloudDir) / "firebase_remote_config.json").string();
}
void FirebaseService::SaveSettings() { SaveJsonFile(SettingsPath(), S()); }

void FirebaseService::Record(const nlohmann::json& entry, const std::string& line) {
  RecordAnalytics(ctx_.dataDir, entry, line);
}

void FirebaseService::Later(std::function<void()> fn) {
  // The delay is read when the answer is scheduled, so a later change does not move answers
  // already waiting.
  const double delay = S().value("delay", 0.2);
  engine::Runtime::Current().loop->Invoke(&timer_, std::move(fn), delay);
}

std::vector<std::string> FirebaseService::SettingsHelp() const {
  return {
      "dependencies available|unavailable|error — outcome of the dependency check (error: it "
      "cannot start)",
      "delay SECONDS — game time before each answer (default 0.2)",
      "permission granted|denied|error — the user's answer to the messaging permission",
      "remote KEY VALUE — a value the remote-config service holds (in the cloud directory)",
      "remote-clear — remove every remote value and leave the service unreachable: fetches fail "
      "until the next `remote` (by default the service answers, with no values)",
      "message FROM TEXT — an incoming message (delivered once messages are received)",
      "dynamic-link URL — a dynamic link opened (delivered once links are received)",
  };
}

engine::Result<> FirebaseService::Apply(const std::string& key, const std::vector<std::string>& v) {
  // Checks both the number of values and the allowed words, so the callers below can store v[0]
  // directly on success.
  auto one = [&](std::initializer_list<const char*> allowed) -> engine::Result<> {
    if (v.size() != 1) {
      return engine::Fail(key + " takes one value");
    }
    for (const char* a : allowed)
      if (v[0] == a) return {};
    return engine::Fail(fmt::format("{}: unknown value '{}'", key, v[0]));
  };
  if (key == "dependencies") {
    if (auto r = one({"available", "unavailable", "error"}); !r) return r;
    S()["dependencies"] = v[0];
    SaveSettings();
    return {};
  }
  if (key == "permission") {
    if (auto r = one({"granted", "denied", "error"}); !r) return r;
    S()["permission"] = v[0];
    SaveSettings();
    return {};
  }
  if (key == "delay") {
    auto s = v.size() == 1 ? ParseSeconds(v[0]) : std::nullopt;
    if (!s) {
      return engine::Fail("delay takes a number of seconds");
    }
    S()["delay"] = *s;
    SaveSettings();
    return {};
  }
  if (key == "remote") {
    if (v.size() != 2) {
      return engine::Fail("remote takes KEY VALUE");
    }
    // A missing or broken file loads as {}, so the first value starts a new set, and later ones
    // are added to it or replace the same key.
    auto j = LoadJsonFile(RemotePath());
    j[v[0]] = v[1];
    if (!SaveJsonFile(RemotePath(), j)) {
      return engine::Fail("cannot write " + RemotePath());
    }
    // The service becomes reachable again only after the value has been written; a failed write
    // leaves it as it was.
    if (S().contains("remoteUnreachable")) {
      S().erase("remoteUnreachable");
      SaveSettings();
    }
    return {};
  }
  if (key == "remote-clear") {
    std::error_code ec;
    // The error_code form does not throw, so clearing twice is harmless.
    fs::remove(RemotePath(), ec);
    // A missing file alone means a service with no values, so being unreachable needs its own
    // flag.
    S()["remoteUnreachable"] = true;
    SaveSettings();
    return {};
  }
  if (key == "message") {
    if (v.size() != 2) {
      return engine::Fail("message takes FROM TEXT");
    }
    FirebaseMessage m{v[0], v[1]};
    // Delivered directly, within this call, when someone is subscribed; otherwise queued for the
    // next subscription.
    if (onMessage_) onMessage_(m);
    else pendingMessages_.push_back(m);
    return {};
  }
  if (key == "dynamic-link") {
    if (v.size() != 1) {
      return engine::Fail("dynamic-link takes URL");
    }
    if (onLink_) onLink_(v[0]);
    else pendingLinks_.push_back(v[0]);
    return {};
  }
  return Service::Apply(key, v);
}

void FirebaseService::OnQuit() {
  // The process ends: subscriptions and the activated values go with it.
  onToken_ = nullptr;
  onMessage_ = nullptr;
  onLink_ = nullptr;
  // Fetched and active values are dropped together, so after a restart lookups find nothing until
  // a new fetch is activated. Settings and queued messages and links are kept.
  fetched_.reset();
  active_.reset();
  collection_ = false;
}

bool FirebaseService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  const std::string mode = S().value("dependencies", "available");
  // The check could not start, so done is never called; the caller must act on the return value.
  // "unavailable", by contrast, returns true and reports UnavailableOther through done.
  if (mode == "error") return false;
  const auto status =
      mode == "available" ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
  Later([done = std::move(done), status] { done(status); });
  return true;
}

engine::Result<> FirebaseService::DefaultInstance() {
  // Asks the settings each time and does not need the dependency check to have run; "error" fails
  // here just like "unavailable".
  if (S().value("dependencies", "available") != "available") {
    return engine::Fail("Firebase app is not available");
  }
  return {};
}

void FirebaseService::SetAnalyticsCollectionEnabled(bool on) {
  collection_ = on;
  Record({{"sdk", "firebase"}, {"collection", on}},
         fmt::format("firebase collection {}", on ? "on" : "off"));
}

void FirebaseService::LogEvent(const std::string& name) { LogEvent(name, {}); }

void FirebaseService::LogEvent(const std::string& name,
                               const std::vector<FirebaseParameter>& parameters) {
  ++loggedEvents_;
  nlohmann::json params = nlohmann::json::object();
  std::string line = "firebase " + name;
  for (const auto& p : parameters) {
    // Numbers stay numbers in the entry. If a name occurs twice, the entry keeps the last value,
    // while the line lists both.
    std::visit([&](const auto& x) { params[p.name] = x; }, p.value);
    line += " " + p.name + "=" + ValueText(p);
  }
  Record({{"sdk", "firebase"}, {"event", name}, {"params", params}}, line);
}

void FirebaseService::SetCurrentScreen(const std::string& screenName) {
  Record({{"sdk", "firebase"}, {"screen", screenName}}, "firebase screen " + screenName);
}

void FirebaseService::SetUserProperty(const std::string& key, const std::string& value) {
  Record({{"sdk", "firebase"}, {"userProperty", key}, {"value", value}},
         fmt::format("firebase user-property {}={}", key, value));
}

void FirebaseService::SetUserId(const std::string& id) {
  Record({{"sdk", "firebase"}, {"userId", id}}, "firebase user-id " + id);
}

// Recorded under "crashlytics", separately from the analytics user id; setting one does not set
// the other.
void FirebaseService::CrashlyticsSetUserId(const std::string& id) {
  Record({{"sdk", "crashlytics"}, {"userId", id}}, "firebase crashlytics user-id " + id);
}

void FirebaseService::CrashlyticsLog(const std::string& message) {
  Record({{"sdk", "crashlytics"}, {"log", message}}, "firebase crashlytics log " + message);
}

void FirebaseService::CrashlyticsLogException(const std::string& message) {
  Record({{"sdk", "crashlytics"}, {"exception", message}},
         "firebase crashlytics exception " + message);
}

void FirebaseService::RequestPermissionAsync(std::function<void(bool, std::string)> done) {
  const std::string answer = S().value("permission", "granted");
  Later([done = std::move(done), answer] {
    // Only "error" gives false. "granted" and "denied" both give true, so the flag says that the
    // request completed, not what was chosen.
    if (answer == "error") done(false, "messaging permission request failed");
    else done(true, {});
  });
}

std::string FirebaseService::Token() {
  // One registration token per device (data directory), made once and kept private.
  const auto path = fs::path(ctx_.dataDir) / "firebase_token";
  {
    std::ifstream in(path);
    std::string t;
    // An empty first line counts as no token, and a new one is made.
    if (in && std::getline(in, t) && !t.empty()) return t;
  }
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string t;
  // Each step adds one hex digit, giving 64 characters.
  for (int i = 0; i < 64; ++i) t += hex[rd() % 16];
  // Made with its private mode, so the token is never readable by others, not even briefly.
  if (auto written = WriteFileDurably(path.string(), t + "\n", 0600); !written)
    engine::Log().Warning("firebase: " + written.error());
  // Returned even when saving failed; the next call then finds no stored token and makes a
  // different one.
  return t;
}

void FirebaseService::SubscribeMessaging(std::function<void(const std::string&)> onToken,
                                         std::function<void(const FirebaseMessage&)> onMessage) {
  onToken_ = std::move(onToken);
  onMessage_ = std::move(onMessage);
  // The SDK hands over the current token soon after registration, then waiting messages.
  engine::Runtime::Current().loop->Invoke(
      &timer_,
      [this] {
        // The subscriber may have left before the loop got here, so the callback is checked again.
        // The token goes out ahead of the queued messages.
        if (onToken_) onToken_(Token());
        // Taken out of the queue first, so messages queued by a handler are not mixed into the
        // list being walked.
        auto pending = std::move(pendingMessages_);
        pendingMessages_.clear();
        for (const auto& m : pending)
          if (onMessage_) onMessage_(m);
      },
      0.0);
}

void FirebaseService::UnsubscribeMessaging() {
  onToken_ = nullptr;
  onMessage_ = nullptr;
}

// Unlike messages, waiting links are delivered before this call returns, so the subscriber must be
// ready to handle them and onLink must not be empty.
void FirebaseService::SubscribeDynamicLinks(std::function<void(const std::string&)> onLink) {
  onLink_ = std::move(onLink);
  auto pending = std::move(pendingLinks_);
  pendingLinks_.clear();
  for (const auto& l : pending) onLink_(l);
}

// Links that arrive from now on are queued for the next subscriber.
void FirebaseService::UnsubscribeDynamicLinks() { onLink_ = nullptr; }

// The first argument is ignored: each fetch reads the remote file afresh. The state is examined
// when the answer is due, so a `remote` or `remote-clear` issued during the delay still counts.
void FirebaseService::FetchAsync(double, std::function<void(bool, std::string)> done) {
  Later([this, done = std::move(done)] {
    if (S().value("remoteUnreachable", false)) {
      done(false, "Remote Config fetch failed: no answer from the service");
      return;
    }
    // A service that holds no values for this app answers with none: a healthy device's
    // first start, not a failure.
    std::ifstream in(RemotePath());
    if (!in) {
      // An empty set is not the same as nothing fetched: activation succeeds with it and leaves no
      // values.
      fetched_.emplace();
      done(true, {});
      return;
    }
    auto j = nlohmann::json::parse(in, nullptr, false);
    // A file that exists but is broken is a failure, unlike a missing one. A failed fetch leaves
    // the previously fetched set in place.
    if (!j.is_object()) {
      done(false, "Remote Config fetch failed: unreadable answer");
      return;
    }
    std::map<std::string, std::string> values;
    // Text is taken as it is, other types as their JSON text: 5 becomes "5" and true becomes
    // "true".
    for (auto& [k, v] : j.items()) values[k] = v.is_string() ? v.get<std::string>() : v.dump();
    fetched_ = std::move(values);
    done(true, {});
  });
}

engine::Result<> FirebaseService::ActivateFetched() {
  if (!fetched_) {
    return engine::Fail("nothing fetched to activate");
  }
  // Copied rather than moved, so activating again without a new fetch still works. Until this
  // runs, lookups keep answering from the older set.
  active_ = fetched_;
  return {};
}

RemoteConfigValue FirebaseService::GetValue(const std::string& key) const {
  if (active_)
    if (auto it = active_->find(key); it != active_->end()) return {true, it->second};
  // The flag separates a missing key from one whose value is an empty text; before any activation
  // every key is missing.
  return {false, {}};
}

std::vector<std::string> FirebaseService::Keys() const {
  std::vector<std::string> out;
  if (active_)
    for (auto& [k, v] : *active_) out.push_back(k);
  return out;
}

}  // namespace kinwell::services
