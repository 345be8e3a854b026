/*
 * Numbers the outcomes of a start-up and turns each into text.
 */
#pragma once
#include <cstdint>

namespace Tessaro::ModuleAdapters::Runtime {

// The outcome of a wrapper's start-up.
enum class StatusInitialize : int32_t { Wait = 0, Success = 1, Failed = 2 };

inline const char* ToString(StatusInitialize s) {
  switch (s) {
    case StatusInitialize::Wait:
      return "Wait";
    case StatusInitialize::Success:
      return "Success";
    case StatusInitialize::Failed:
      return "Failed";
  }
  // Only a value cast from outside 0 to 2 gets here.
  return "Wait";
}

}  // namespace Tessaro::ModuleAdapters::Runtime
