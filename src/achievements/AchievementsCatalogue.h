#pragma once
// The achievement catalogue (pictures, titles, game-services ids) and the platform the app
// reports itself as, both read from the layout's settings.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/result.h"
#include "model/Enums.h"

namespace kinwell::engine {
struct LayoutFiles;
}

// One catalogue entry; its order is the order of the achievements panel.
struct AchievementEntry {
  AchievementSpecified specified = AchievementSpecified::None;
  std::string achievementSprite;
  std::string description;  // the title shown in the panel
  std::string uniKey;       // the id at the game services
};

namespace AchievementsCatalogue {

// Member name to type; None and unknown names give nullopt.
std::optional<AchievementSpecified> ParseSpecified(const std::string& name);

// Reads "achievements" of a settings object. Refused with "KEY: fault" (e.g.
// "achievements[3].uniKey: must be a text") when its shape is wrong. An absent key is an
// empty catalogue.
kinwell::engine::Result<std::vector<AchievementEntry>> Parse(const nlohmann::json& settings);

// Checks "achievements" and "platform" of the layout at launch; throws LayoutError naming
// settings.json and the key.
void Validate(const kinwell::engine::LayoutFiles& layout);

// The running app's catalogue (empty when no settings are installed).
std::vector<AchievementEntry> Current();

// "Android" unless the settings' "platform" names another one ("iPhone", ...).
std::string Platform();

}  // namespace AchievementsCatalogue
