#pragma once
// Typed remote settings with local defaults; received values of "save" properties are
// remembered in the preference store under "saveRemoteProp_" + key.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Tessaro::Firebase::Runtime {

struct BoolProperty {
  bool IsSave = false;
  std::string Key;
  bool Value = false;
};
struct StringProperty {
  bool IsSave = false;
  std::string Key;
  std::string Value;
};
struct NumberProperty {
  bool IsSave = false;
  std::string Key;
  double Value = 0;
};

class RemoteConfig {
 public:
  bool _clearOldValues = false;
  std::vector<BoolProperty> _booleanProperties;
  std::vector<StringProperty> _stringProperties;
  std::vector<NumberProperty> _numberProperties;

  // The asset: the "remoteConfig" entry of the layout's settings, or nothing when absent.
  // Throws LayoutError (naming the file and the element) when it is malformed.
  static std::optional<RemoteConfig> FromSettings(const nlohmann::json& settings,
                                                  const std::string& file);
  // The asset of the running app's layout; nothing when absent or malformed.
  static std::optional<RemoteConfig> LoadAsset();

  void ResetToDefault();
  // One fetch and refill; `done` runs on the main thread when the pass is over.
  void FetchNext(std::function<void()> done);

  static bool GetBool(const std::string& key, bool defValue);
  static std::string GetString(const std::string& key, const std::string& defValue);
  static int32_t GetInt(const std::string& key, int32_t defValue);
  static double GetDouble(const std::string& key, double defValue);
  static std::string GetSaveKey(const std::string& propKey) { return "saveRemoteProp_" + propKey; }

  // The values of the run (the process ends, or a test starts afresh).
  static void ClearValues();
  static bool MatchesTrue(const std::string& text);
  static bool MatchesFalse(const std::string& text);
  // A decimal number with a point as separator; nothing when the text is not one.
  static std::optional<double> ParseNumber(const std::string& text);

  static std::map<std::string, bool> _booleanValues;
  static std::map<std::string, std::string> _stringValues;
  static std::map<std::string, double> _numberValues;

 private:
  bool DefaultBool(const BoolProperty& p) const;
  std::string DefaultString(const StringProperty& p) const;
  double DefaultNumber(const NumberProperty& p) const;
  void Refill();
};

}  // namespace Tessaro::Firebase::Runtime
