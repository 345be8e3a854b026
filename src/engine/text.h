#pragma once
// User text: UTF-8 checked and repaired, lengths counted as a user sees them (grapheme
// clusters: a flag, a family emoji or a letter with its accents is one), cuts that never
// split one.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kinwell::engine {

inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

bool IsValidUtf8(std::string_view text);
// Every ill-formed sequence (its longest valid start, or a lone byte) becomes U+FFFD.
std::string RepairUtf8(std::string_view text);
// Repairs `text`; when it was not valid UTF-8, logs a warning naming `source`.
std::string CleanText(std::string_view text, std::string_view source);

// User-perceived characters in `text` (repaired first).
size_t GraphemeCount(std::string_view text);
// The first `limit` user-perceived characters of `text` (repaired first).
std::string TruncateGraphemes(std::string_view text, size_t limit);
// Without leading and trailing white space of any script (also no-break and ideographic).
std::string TrimSpaces(std::string_view text);

// `j` as JSON text; broken UTF-8 in its strings is replaced rather than thrown on, so that no
// text can make a writer fail.
std::string DumpJson(const nlohmann::json& j, int indent = -1);

}  // namespace kinwell::engine
