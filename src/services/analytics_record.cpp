#include "services/analytics_record.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/script.h"
#include "engine/text.h"

namespace kinwell::services {
namespace {
std::mutex g_mu;
std::vector<std::string> g_lines;
}  // namespace

void RecordAnalytics(const std::string& dataDir, const nlohmann::json& entry,
                     const std::string& line) {
  std::lock_guard lock(g_mu);
  g_lines.push_back(line);
  if (dataDir.empty()) return;
  std::ofstream out(std::filesystem::path(dataDir) / "analytics_events.jsonl", std::ios::app);
  if (out) out << engine::DumpJson(entry) << '\n';
}

std::vector<std::string> DrainAnalytics() {
  std::lock_guard lock(g_mu);
  std::vector<std::string> out;
  out.swap(g_lines);
  return out;
}

nlohmann::json LoadJsonFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nlohmann::json::object();
  auto j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

bool SaveJsonFile(const std::string& path, const nlohmann::json& j) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return false;
    out << engine::DumpJson(j, 2) << '\n';
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

namespace {
const bool registered = [] {
  app::RegisterScriptCommand(
      "analytics", "analytics",
      "what the Firebase, Facebook and AppsFlyer stand-ins received since the last call",
      [](app::ScriptContext& ctx, const std::vector<app::Token>&) {
        for (const auto& l : DrainAnalytics()) ctx.Print(l);
      });
  return true;
}();
}  // namespace

}  // namespace kinwell::services
