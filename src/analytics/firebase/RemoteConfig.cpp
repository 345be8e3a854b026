/*
 * Keeps remote settings in three static tables, for booleans, texts and numbers, which the getters
 * read. FromSettings turns the settings file into a list of declared properties with defaults;
 * ResetToDefault seeds the tables from it, and FetchNext gets remote values and has Refill write
 * them over. Properties marked for saving also store each accepted remote value in the
 * preferences, where it becomes the default for later launches. Remote keys that were not declared
 * land in the text table, and the boolean and number getters parse them from there on demand.
 */
#include "analytics/firebase/RemoteConfig.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

#include <fmt/format.h>

#include "analytics/firebase/FirebaseApplication.h"
#include "engine/layout.h"
#include "engine/runtime.h"
#include "services/firebase/FirebaseService.h"

namespace Tessaro::Firebase::Runtime {
namespace eng = kinwell::engine;

std::map<std::string, bool> RemoteConfig::_booleanValues;
std::map<std::string, std::string> RemoteConfig::_stringValues;
std::map<std::string, double> RemoteConfig::_numberValues;

namespace {
// Built once on first use, since compiling a regex is costly. Case is ignored, so "Yes" and "TRUE"
// both match.
const std::regex& TruePattern() {
  static const std::regex r("^(1|true|t|yes|y|on)$", std::regex::icase);
  return r;
}
const std::regex& FalsePattern() {
  // The empty last alternative makes an empty text count as false.
  static const std::regex r("^(0|false|f|no|n|off|)$", std::regex::icase);
  return r;
}
}  // namespace

bool RemoteConfig::MatchesTrue(const std::string& t) { return std::regex_match(t, TruePattern()); }
bool RemoteConfig::MatchesFalse(const std::string& t) {
  return std::regex_match(t, FalsePattern());
}

// Accepts a text only if all of it is one finite number, apart from surrounding spaces and a
// leading plus: " +1.5 " gives 1.5, while "12abc" and "1,5" give nothing.
std::optional<double> RemoteConfig::ParseNumber(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // from_chars does not accept a leading plus, so it is skipped here.
  if (b < e && text[b] == '+') ++b;
  if (b == e) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  // The end check refuses trailing characters, and isfinite refuses "inf" and "nan", which
  // from_chars would parse.
  if (ec != std::errc() || end != text.data() + e || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Returns nothing when the section is absent but throws LayoutError when it is malformed, so one
// bad entry rejects the whole section instead of leaving it half read.
std::optional<RemoteConfig> RemoteConfig::FromSettings(const nlohmann::json& settings,
                                                       const std::string& file) {
  if (!settings.is_object() || !settings.contains("remoteConfig")) return std::nullopt;
  const auto& rc = settings["remoteConfig"];
  // Throws, so the code after a failed check is not reached and may rely on the type just tested.
  // A message reads like "settings.json: remoteConfig.booleans[0].save: must be true or false".
  auto fail = [&](const std::string& where, const std::string& what) {
    throw eng::LayoutError(fmt::format("{}: remoteConfig{}: {}", file, where, what));
  };
  if (!rc.is_object()) fail("", "must be an object");
  RemoteConfig out;
  if (rc.contains("clearOldValues")) {
    if (!rc["clearOldValues"].is_boolean()) fail(".clearOldValues", "must be true or false");
    out._clearOldValues = rc["clearOldValues"].get<bool>();
  }
  // Does the checks common to the three lists and leaves the type of "default" to `add`. An absent
  // list is allowed and adds nothing.
  auto list = [&](const char* name, auto&& add) {
    if (!rc.contains(name)) return;
    const auto& arr = rc[name];
    if (!arr.is_array()) fail(fmt::format(".{}", name), "must be a list");
    for (size_t i = 0; i < arr.size(); ++i) {
      const auto& p = arr[i];
      const std::string where = fmt::format(".{}[{}]", name, i);
      // The order matters: each test makes the next one valid, ending with the read of the key as
      // a string.
      if (!p.is_object() || !p.contains("key") || !p["key"].is_string() ||
          p["key"].get<std::string>().empty())
        fail(where, "needs a non-empty \"key\" text");
      if (p.contains("save") && !p["save"].is_boolean())
        fail(where + ".save", "must be true or false");
      if (!p.contains("default")) fail(where, "needs a \"default\"");
      add(p, where);
    }
  };
  list("booleans", [&](const nlohmann::json& p, const std::string& where) {
    if (!p["default"].is_boolean()) fail(where + ".default", "must be true or false");
    out._booleanProperties.push_back(
        {p.value("save", false), p["key"].get<std::string>(), p["default"].get<bool>()});
  });
  list("strings", [&](const nlohmann::json& p, const std::string& where) {
    if (!p["default"].is_string()) fail(where + ".default", "must be a text");
    out._stringProperties.push_back(
        {p.value("save", false), p["key"].get<std::string>(), p["default"].get<std::string>()});
  });
  list("numbers", [&](const nlohmann::json& p, const std::string& where) {
    // Whole numbers pass as well and are converted to double.
    if (!p["default"].is_number()) fail(where + ".default", "must be a number");
    out._numberProperties.push_back(
        {p.value("save", false), p["key"].get<std::string>(), p["default"].get<double>()});
  });
  return out;
}

std::optional<RemoteConfig> RemoteConfig::LoadAsset() {
  auto* rt = eng::Runtime::TryCurrent();
  if (!rt || !rt->settings) return std::nullopt;
  try {
    return FromSettings(*rt->settings, "settings.json");
  } catch (const eng::LayoutError& e) {
    // A malformed section is logged and treated as no remote config, so the Firebase start goes on
    // without a fetch.
    eng::Log().Error(e.what());
    return std::nullopt;
  }
}

void RemoteConfig::ClearValues() {
  _booleanValues.clear();
  _stringValues.clear();
  _numberValues.clear();
}

// For a saved property the stored value wins over the declared one, which serves only until
// something has been stored. Booleans are stored as 1 or 0, and any other stored number reads as
// false.
bool RemoteConfig::DefaultBool(const BoolProperty& p) const {
  if (!p.IsSave) return p.Value;
  return eng::Prefs().GetInt(GetSaveKey(p.Key), p.Value ? 1 : 0) == 1;
}
std::string RemoteConfig::DefaultString(const StringProperty& p) const {
  if (!p.IsSave) return p.Value;
  return eng::Prefs().GetString(GetSaveKey(p.Key), p.Value);
}
double RemoteConfig::DefaultNumber(const NumberProperty& p) const {
  if (!p.IsSave) return p.Value;
  // Preferences hold floats, so a saved number loses precision beyond about seven digits: 16777217
  // comes back as 16777216.
  return eng::Prefs().GetFloat(GetSaveKey(p.Key), static_cast<float>(p.Value));
}

// Fills the tables only when all three are empty; a single held value stops it, so fetched values
// are not overwritten by defaults. If a key is declared twice in one list, the later entry wins.
void RemoteConfig::ResetToDefault() {
  if (!_booleanValues.empty() || !_stringValues.empty() || !_numberValues.empty()) return;
  for (const auto& p : _booleanProperties) _booleanValues[p.Key] = DefaultBool(p);
  for (const auto& p : _stringProperties) _stringValues[p.Key] = DefaultString(p);
  for (const auto& p : _numberProperties) _numberValues[p.Key] = DefaultNumber(p);
}

// `done` runs after success and failure alike, so a caller can chain its next step without
// handling errors. The tables are refilled first, so that step already sees the new values.
void RemoteConfig::FetchNext(std::function<void()> done) {
  // From here until Refill the getters return their callers' defaults; without the flag the old
  // values stay readable during the fetch.
  if (_clearOldValues) ClearValues();
  auto* svc = kinwell::services::FindService<kinwell::services::FirebaseService>();
  auto fetchFailed = [](const std::string& error) {
    FirebaseApplication::LogException(error);
    eng::Log().Error(error);
  };
  if (!svc) {
    fetchFailed("Remote Config fetch failed: the service is not available");
    Refill();
    done();
    return;
  }
  // The config asset outlives the pass: FirebaseApplication keeps it for the run.
  svc->FetchAsync(0.0,
                  [this, svc, fetchFailed, done = std::move(done)](bool ok, std::string error) {
                    // Activation is tried only after a good fetch. Either failure is just
                    // reported, and Refill still runs.
                    if (!ok) fetchFailed(error);
                    else if (auto activated = svc->ActivateFetched(); !activated)
                      fetchFailed(activated.error());
                    Refill();
                    done();
                  });
}

// Gives every declared property a value: the remote one if it is present and fits the type,
// otherwise its default.
void RemoteConfig::Refill() {
  auto* svc = kinwell::services::FindService<kinwell::services::FirebaseService>();
  auto value = [&](const std::string& key) {
    return svc ? svc->GetValue(key) : kinwell::services::RemoteConfigValue{};
  };
  for (const auto& p : _booleanProperties) {
    const auto v = value(p.Key);
    // "on" gives true and stores 1 for a saved property; "maybe" matches neither pattern, so a
    // warning is logged and the default is used.
    if (v.remote && (MatchesTrue(v.text) || MatchesFalse(v.text))) {
      const bool b = MatchesTrue(v.text);
      _booleanValues[p.Key] = b;
      if (p.IsSave) eng::Prefs().SetInt(GetSaveKey(p.Key), b ? 1 : 0);
    } else {
      if (v.remote)
        eng::Log().Warning(
            fmt::format("Remote config: \"{}\" is not a boolean; default used", p.Key));
      // For a saved property this is the last accepted remote value, if there was one.
      _booleanValues[p.Key] = DefaultBool(p);
    }
  }
  for (const auto& p : _stringProperties) {
    const auto v = value(p.Key);
    if (v.remote) {
      _stringValues[p.Key] = v.text;
      if (p.IsSave) eng::Prefs().SetString(GetSaveKey(p.Key), v.text);
    } else {
      _stringValues[p.Key] = DefaultString(p);
    }
  }
  for (const auto& p : _numberProperties) {
    const auto v = value(p.Key);
    // Empty both when there is no remote value and when its text does not parse; only the second
    // case is worth a warning.
    const auto n = v.remote ? ParseNumber(v.text) : std::nullopt;
    if (n) {
      _numberValues[p.Key] = *n;
      if (p.IsSave) eng::Prefs().SetFloat(GetSaveKey(p.Key), static_cast<float>(*n));
    } else {
      // A number that does not parse takes its default; the others still get their values.
      if (v.remote)
        eng::Log().Warning(
            fmt::format("Remote config: \"{}\" is not a number; default used", p.Key));
      _numberValues[p.Key] = DefaultNumber(p);
    }
  }
  // Undeclared remote keys have no known type, so their text is kept as it came. Keys already in
  // one of the tables are skipped, which keeps a declared boolean or number from gaining a second
  // entry as text.
  if (svc)
    for (const auto& key : svc->Keys())
      if (!_booleanValues.count(key) && !_stringValues.count(key) && !_numberValues.count(key))
        _stringValues[key] = svc->GetValue(key).text;
}

// The typed table comes first, then the text table for undeclared keys. Text that matches neither
// pattern gives the caller's default.
bool RemoteConfig::GetBool(const std::string& key, bool defValue) {
  if (auto it = _booleanValues.find(key); it != _booleanValues.end()) return it->second;
  if (auto it = _stringValues.find(key); it != _stringValues.end()) {
    if (MatchesTrue(it->second)) return true;
    if (MatchesFalse(it->second)) return false;
  }
  return defValue;
}

// Reads the text table only: a key declared as a boolean or number gives defValue.
std::string RemoteConfig::GetString(const std::string& key, const std::string& defValue) {
  auto it = _stringValues.find(key);
  return it == _stringValues.end() ? defValue : it->second;
}

double RemoteConfig::GetDouble(const std::string& key, double defValue) {
  if (auto it = _numberValues.find(key); it != _numberValues.end()) return it->second;
  // Lets an undeclared key holding "2.5" be read as a number; text that does not parse falls
  // through to defValue.
  if (auto it = _stringValues.find(key); it != _stringValues.end())
    if (auto n = ParseNumber(it->second)) return *n;
  return defValue;
}

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. Limits are applied before the
// cast, because casting an out-of-range double to int32_t is undefined: 3e9 gives 2147483647.
int32_t RemoteConfig::GetInt(const std::string& key, int32_t defValue) {
  const double d = std::trunc(GetDouble(key, defValue));
  if (d >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (d <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

}  // namespace Tessaro::Firebase::Runtime
