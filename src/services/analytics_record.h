#pragma once
// What the SDK stand-ins were sent: appended to <data>/analytics_events.jsonl (one JSON
// object a line) and kept for the `analytics` script command.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kinwell::services {

// Thread-safe: the SDKs may be called from their own threads.
void RecordAnalytics(const std::string& dataDir, const nlohmann::json& entry,
                     const std::string& line);
// Lines recorded since the last call.
std::vector<std::string> DrainAnalytics();

// Reads/writes a stand-in's settings file <dir>/<name>.json; missing or broken gives {}.
nlohmann::json LoadJsonFile(const std::string& path);
bool SaveJsonFile(const std::string& path, const nlohmann::json& j);

}  // namespace kinwell::services
