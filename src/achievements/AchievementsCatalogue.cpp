/*
 * Turns the "achievements" and "platform" keys of the settings JSON into typed values. Parse holds
 * the rules for the list and stops at the first fault, so a catalogue is taken whole or not at
 * all. Validate turns that fault into an exception, while Current parses the installed settings
 * again on each call and drops the error. Nothing is cached here.
 */
#include "achievements/AchievementsCatalogue.h"

#include <filesystem>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/layout.h"
#include "engine/runtime.h"

namespace AchievementsCatalogue {
namespace {

const char* kKey = "achievements";
const char* kPlatformKey = "platform";

// Sets *out only on success and *error only on failure. An empty text passes, so a field that must
// not be empty needs its own check, as uniKey has in Parse.
bool TextField(const nlohmann::json& entry, const char* name, std::string* out,
               const std::string& where, std::string* error) {
  if (!entry.contains(name) || !entry[name].is_string()) {
    *error = fmt::format("{}.{}: must be a text", where, name);
    return false;
  }
  *out = entry[name].get<std::string>();
  return true;
}

}  // namespace

std::optional<AchievementSpecified> ParseSpecified(const std::string& name) {
  // Tries the enum values by number from 0 up to, but not including, None: a member declared after
  // None would never be found by name.
  for (int32_t v = 0; v < static_cast<int32_t>(AchievementSpecified::None); ++v)
    if (ToString(static_cast<AchievementSpecified>(v)) == name)
      return static_cast<AchievementSpecified>(v);
  return std::nullopt;
}

kinwell::engine::Result<std::vector<AchievementEntry>> Parse(const nlohmann::json& settings) {
  std::vector<AchievementEntry> out;
  // This must come before the look-up below, since operator[] on a const json object requires the
  // key to exist.
  if (!settings.is_object() || !settings.contains(kKey)) return out;
  const auto& list = settings[kKey];
  if (!list.is_array()) {
    return kinwell::engine::Fail(fmt::format("{}: must be a list", kKey));
  }
  std::set<AchievementSpecified> types;
  std::set<std::string> keys;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = fmt::format("{}[{}]", kKey, i);
    const auto& e = list[i];
    if (!e.is_object()) {
      return kinwell::engine::Fail(fmt::format("{}: must be an object", where));
    }
    AchievementEntry entry;
    std::string specified, error;
    // The || chain ends at the first bad field, so an entry lacking both description and uniKey is
    // refused for its description alone.
    if (!TextField(e, "specified", &specified, where, &error) ||
        !TextField(e, "achievementSprite", &entry.achievementSprite, where, &error) ||
        !TextField(e, "description", &entry.description, where, &error) ||
        !TextField(e, "uniKey", &entry.uniKey, where, &error))
      return kinwell::engine::Fail(error);
    auto type = ParseSpecified(specified);
    if (!type) {
      return kinwell::engine::Fail(
          fmt::format("{}.specified: unknown achievement '{}'", where, specified));
    }
    entry.specified = *type;
    // The look-ups take the first match, so a second entry would never be reached.
    if (!types.insert(*type).second) {
      return kinwell::engine::Fail(
          fmt::format("{}.specified: '{}' has an entry already", where, specified));
    }
    // With the ids "a", "b", "a" the insert fails at i = 2, and the message starts with
    // "achievements[2].uniKey".
    if (entry.uniKey.empty() || !keys.insert(entry.uniKey).second) {
      return kinwell::engine::Fail(
          fmt::format("{}.uniKey: must be a non-empty id used by no other entry", where));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

void Validate(const kinwell::engine::LayoutFiles& layout) {
  const std::string file = (std::filesystem::path(layout.dir) / "settings.json").string();
  if (auto parsed = Parse(layout.settings); !parsed)
    throw kinwell::engine::LayoutError(fmt::format("{}: {}", file, parsed.error()));
  // An absent platform passes, because Platform() has a default for it.
  if (layout.settings.contains(kPlatformKey) && !layout.settings[kPlatformKey].is_string())
    throw kinwell::engine::LayoutError(fmt::format("{}: {}: must be a text", file, kPlatformKey));
}

std::vector<AchievementEntry> Current() {
  auto* rt = kinwell::engine::Runtime::TryCurrent();
  if (!rt || !rt->settings) return {};
  auto parsed = Parse(*rt->settings);
  return parsed ? std::move(*parsed) : std::vector<AchievementEntry>{};
}

std::string Platform() {
  auto* rt = kinwell::engine::Runtime::TryCurrent();
  // The type is tested again because get<std::string>() throws on a value that is not a text.
  if (rt && rt->settings && rt->settings->contains(kPlatformKey) &&
      (*rt->settings)[kPlatformKey].is_string())
    return (*rt->settings)[kPlatformKey].get<std::string>();
  return "Android";
}

}  // namespace AchievementsCatalogue
