#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/classes.h"
#include "engine/binding.h"

namespace fs = std::filesystem;

namespace {

// Every class whose table a source file defines, as "FILE: NAME".
std::vector<std::pair<std::string, std::string>> DefinedTables() {
  std::vector<std::pair<std::string, std::string>> out;
  const std::regex table(R"(^KINWELL_CLASS_TABLE\((\w+))");
  for (const auto& e : fs::recursive_directory_iterator(fs::path(KINWELL_SOURCE_DIR) / "src")) {
    if (e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, table)) out.emplace_back(e.path().filename().string(), m[1]);
    }
  }
  return out;
}

}  // namespace

// A table defined but left out of its folder's list compiles and links, and the class is then
// unknown to layouts and scripts: every defined table must be in the registry.
TEST(Classes, EveryDefinedTableIsInItsFoldersList) {
  kinwell::app::RegisterAllClasses();
  kinwell::app::RegisterAllClasses();  // a second call adds nothing twice
  const auto tables = DefinedTables();
  ASSERT_GT(tables.size(), 40u);
  const auto& registry = kinwell::engine::ClassRegistry::Get();
  for (const auto& [file, name] : tables)
    EXPECT_NE(registry.Find(name), nullptr) << name << " (" << file << ") is in no folder's list";
}
