#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Relationship of the person to hug; its member names are its text form.
enum class HugPerson : int32_t {
  None = 0,
  Mom = 1,
  Dad = 2,
  Husband = 3,
  Wife = 4,
  Brother = 5,
  Sister = 6,
  Granny = 7,
  Grandpa = 8,
  Friend = 9,
  Son = 10,
  Daughter = 11,
};

enum class ChosenDifficulty : int32_t { OneStar = 1, TwoStars = 2, ThreeStars = 3 };

enum class TaskProgressType : int32_t { Endorphinies = 0, Dopaminies = 1, Hugs = 2 };

enum class TaskType : int32_t { SimpleTask = 0, ComplexTask = 1 };

// The kind of an in-app modal message.
enum class NotificationType : int32_t { Info = 0, Error = 1 };

enum class AchievementSpecified : int32_t {
  Endorphins_1 = 0,
  Endorphins_2,
  Endorphins_3,
  PassedWeeks_1,
  PassedWeeks_2,
  PassedWeeks_3,
  CompletedTasks_1,
  CompletedTasks_2,
  CompletedTasks_3,
  CommitedHugs_1,
  CommitedHugs_2,
  CommitedHugs_3,
  LevelsReached_1,
  LevelsReached_2,
  LevelsReached_3,
  HugAllTypes,
  LogIntoApp7days,
  None = 17,
};

// Member name, or the decimal number for a value without one.
std::string ToString(HugPerson p);
std::string ToString(AchievementSpecified a);
// Case-sensitive member name or decimal value.
std::optional<HugPerson> ParseHugPerson(std::string_view text);
