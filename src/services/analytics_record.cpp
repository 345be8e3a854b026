/*
 * Collects analytics lines in memory until drained, mirrors entries to a file, and loads and saves
 * JSON settings, with one mutex guarding both the list and the appends.
 */
#include "services/analytics_record.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/text.h"
#include "services/durable_file.h"

namespace kinwell::services {
namespace {
std::mutex g_mu;
std::vector<std::string> g_lines;
}  // namespace

void RecordAnalytics(const std::string& dataDir, const nlohmann::json& entry,
                     const std::string& line) {
  std::lock_guard lock(g_mu);
  g_lines.push_back(line);
  // Without a data directory, the line is kept in memory only.
  if (dataDir.empty()) return;
  std::ofstream out(std::filesystem::path(dataDir) / "analytics_events.jsonl", std::ios::app);
  if (out) out << engine::DumpJson(entry) << '\n';
}

std::vector<std::string> DrainAnalytics() {
  std::lock_guard lock(g_mu);
  std::vector<std::string> out;
  // Swapping empties the shared list under the lock, so no line is returned twice.
  out.swap(g_lines);
  return out;
}

nlohmann::json LoadJsonFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nlohmann::json::object();
  // With exceptions off, bad JSON yields a discarded value, which is no object and becomes {}.
  auto j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

bool SaveJsonFile(const std::string& path, const nlohmann::json& j) {
  return WriteFileDurably(path, engine::DumpJson(j, 2) + "\n").ok();
}

}  // namespace kinwell::services
