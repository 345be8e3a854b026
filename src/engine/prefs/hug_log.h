#pragma once
// The rows of the hug log, kept beside the preferences in the same store so that a hug and
// its log entry land in one commit.
#include <cstdint>
#include <optional>
#include <string>

namespace kinwell::engine {

inline constexpr int64_t kMsPerDay = 86'400'000;

struct HugLogRow {
  int64_t id = 0;    // given by the store
  int64_t atMs = 0;  // local wall clock, milliseconds since 0001-01-01 00:00:00
  int32_t taskId = 0;
  std::string kind;                     // "simple" or "sub"
  std::optional<std::string> parentId;  // the complex task of a sub-task
  int32_t relationship = 0;
  std::string label;
  int32_t avatar = 0;
};

// One person of the log: hugs are grouped by relationship and label.
struct HugLogPerson {
  int32_t relationship = 0;
  std::string label;
  int32_t avatar = 0;  // of the person's latest hug
  int64_t lastAtMs = 0;
};

// Hugs on one day (days counted from 0001-01-01).
struct HugLogDay {
  int64_t day = 0;
  int32_t count = 0;
};

}  // namespace kinwell::engine
