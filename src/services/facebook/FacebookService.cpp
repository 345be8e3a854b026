/*
 * Plays the part of the SDK from a small settings file: Apply changes the settings, and Init and
 * the deferred link answer through the engine loop according to them. Events and switches are not
 * sent anywhere but recorded as a JSON entry plus a readable line. Settings are read from disk
 * once and then served from memory, so S() is the one way to reach them.
 */
#include "services/facebook/FacebookService.h"

#include <charconv>
#include <filesystem>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "services/analytics_record.h"

namespace kinwell::services {

std::string FacebookService::SettingsPath() const {
  return (std::filesystem::path(ctx_.dataDir) / "facebook_settings.json").string();
}

nlohmann::json& FacebookService::S() {
  if (!loaded_) {
    settings_ = LoadJsonFile(SettingsPath());
    loaded_ = true;
  }
  return settings_;
}

void FacebookService::Record(const nlohmann::json& entry, const std::string& line) {
  RecordAnalytics(ctx_.dataDir, entry, line);
}

std::vector<std::string> FacebookService::SettingsHelp() const {
  return {
      "init ok|fail — whether the SDK initialises",
      "delay SECONDS — game time before init reports (default 0.5)",
      "deferred-link URL|none — the deferred app link handed over after init",
      "sdk-screen shown|hidden — the SDK's own screen covers the app or goes away",
  };
}

engine::Result<> FacebookService::Apply(const std::string& key, const std::vector<std::string>& v) {
  if (v.size() != 1) {
    return engine::Fail(key + " takes one value");
  }
  if (key == "init") {
    if (v[0] != "ok" && v[0] != "fail") {
      return engine::Fail("init takes ok or fail");
    }
    S()["init"] = v[0];
  } else if (key == "delay") {
    double d = 0;
    auto [end, ec] = std::from_chars(v[0].data(), v[0].data() + v[0].size(), d);
    // The end check refuses trailing text: "2" passes, "2s" does not.
    if (ec != std::errc() || end != v[0].data() + v[0].size() || d < 0) {
      return engine::Fail("delay takes a number of seconds");
    }
    S()["delay"] = d;
  } else if (key == "deferred-link") {
    // With the key gone, the link fetch hands over an empty text.
    if (v[0] == "none") S().erase("deferredLink");
    else S()["deferredLink"] = v[0];
  } else if (key == "sdk-screen") {
    if (v[0] != "shown" && v[0] != "hidden") {
      return engine::Fail("sdk-screen takes shown or hidden");
    }
    // The callback is told whether the app is visible, so "hidden" for the SDK screen becomes
    // true.
    if (onHide_) onHide_(v[0] == "hidden");
    // A momentary event rather than a setting, so it returns before the save.
    return {};
  } else {
    return Service::Apply(key, v);
  }
  SaveJsonFile(SettingsPath(), S());
  return {};
}

void FacebookService::OnQuit() {
  initialized_ = false;
  autoLog_.reset();
  onHide_ = nullptr;
}

void FacebookService::Init(std::function<void()> onInit, std::function<void(bool)> onHide) {
  // Stored at once, so screen changes reach the app even before init has reported.
  onHide_ = std::move(onHide);
  // The outcome is fixed here; changing the setting during the delay affects only a later Init.
  const bool ok = S().value("init", "ok") == "ok";
  engine::Runtime::Current().loop->Invoke(
      &timer_,
      [this, ok, onInit = std::move(onInit)] {
        // Set before the callback, which can then ask IsInitialized() to tell success from
        // failure.
        initialized_ = ok;
        onInit();
      },
      S().value("delay", 0.5));
}

void FacebookService::ActivateApp() {
  Record({{"sdk", "facebook"}, {"event", "fb_mobile_activate_app"}},
         "facebook fb_mobile_activate_app");
}

void FacebookService::FetchDeferredAppLinkData(std::function<void(const std::string&)> callback) {
  const std::string url = S().value("deferredLink", "");
  engine::Runtime::Current().loop->Invoke(
      &timer_, [url, callback = std::move(callback)] { callback(url); }, 0.0);
}

void FacebookService::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                  const std::map<std::string, FacebookValue>* parameters) {
  nlohmann::json params = nlohmann::json::object();
  std::string line = "facebook " + name;
  if (parameters)
    for (const auto& [key, val] : *parameters) {
      // clang before 16 cannot capture a structured binding in a lambda; a reference can be.
      const std::string& k = key;
      std::visit(
          [&](const auto& x) {
            // The entry keeps the value's own type, while the line shows it as text.
            params[k] = x;
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
              line += " " + k + "=" + x;
            else line += fmt::format(" {}={}", k, x);
          },
          val);
    }
  nlohmann::json entry{{"sdk", "facebook"}, {"event", name}, {"params", params}};
  // Goes into the entry only; the readable line does not show it.
  if (valueToSum) entry["valueToSum"] = *valueToSum;
  Record(entry, line);
}

void FacebookService::SetAutoLogAppEventsEnabled(bool on) {
  // Stays empty until the first call, so "never set" differs from "off".
  autoLog_ = on;
  Record({{"sdk", "facebook"}, {"autoLogAppEvents", on}},
         fmt::format("facebook auto-events {}", on ? "on" : "off"));
}

}  // namespace kinwell::services
