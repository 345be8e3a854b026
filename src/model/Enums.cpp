/*
 * Turns enum values into text by using their number as an index into a name table, and turns such
 * text back into a HugPerson. A number outside the table is written and read as plain decimal.
 */
#include "model/Enums.h"

#include <array>

#include "model/Numbers.h"

namespace {
// Position is the enum value, so the order must match HugPerson: index 4 is "Wife".
constexpr std::array<std::string_view, 12> kHugPersonNames = {
    "None",   "Mom",    "Dad",     "Husband", "Wife", "Brother",
    "Sister", "Granny", "Grandpa", "Friend",  "Son",  "Daughter"};
constexpr std::array<std::string_view, 18> kAchievementNames = {
    "Endorphins_1",     "Endorphins_2",     "Endorphins_3",
    "PassedWeeks_1",    "PassedWeeks_2",    "PassedWeeks_3",
    "CompletedTasks_1", "CompletedTasks_2", "CompletedTasks_3",
    "CommitedHugs_1",   "CommitedHugs_2",   "CommitedHugs_3",
    "LevelsReached_1",  "LevelsReached_2",  "LevelsReached_3",
    "HugAllTypes",      "LogIntoApp7days",  "None"};
}  // namespace

std::string ToString(HugPerson p) {
  const auto v = static_cast<int32_t>(p);
  if (v >= 0 && v < static_cast<int32_t>(kHugPersonNames.size()))
    return std::string(kHugPersonNames[v]);
  return std::to_string(v);
}

std::string ToString(AchievementSpecified a) {
  const auto v = static_cast<int32_t>(a);
  if (v >= 0 && v < static_cast<int32_t>(kAchievementNames.size()))
    return std::string(kAchievementNames[v]);
  return std::to_string(v);
}

std::optional<HugPerson> ParseHugPerson(std::string_view text) {
  for (size_t i = 0; i < kHugPersonNames.size(); ++i)
    if (kHugPersonNames[i] == text) return static_cast<HugPerson>(i);
  // Reached only when no name matched. The number is not limited to the table, so "42" gives back
  // the value that ToString wrote as "42".
  if (auto n = ParseDecimal(text)) return static_cast<HugPerson>(*n);
  return std::nullopt;
}
