/*
 * Checks which problems stop a session and at what stage, how an open session presents notices and
 * treats a duplicate manager, and how script lines are tokenized. StartupMessage builds a session
 * and drops it at once to collect a StartupError; bad scene contents pass construction and surface
 * from Launch as LayoutError. Tests that use AppManager::instance call Launch first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/script.h"
#include "app/session.h"
#include "core/AppManager.h"
#include "ui/Screens.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using kinwell::app::Session;
using kinwell::app::SessionOptions;
using kinwell::test::TempDir;

namespace {

SessionOptions Options(const TempDir& dir) {
  SessionOptions o;
  o.dataDir = (dir.path / "data").string();
  o.virtualClock = true;
  o.clockStart = kinwell::engine::DateTime(2025, 1, 1, 9, 0, 0);
  o.logToStderr = false;
  o.waitForWorkers = true;
  return o;
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// An empty result means the constructor succeeded. The Session is destroyed before the caller sees
// the result, so its directory lock cannot disturb the next call. Exceptions other than
// StartupError escape and fail the test.
std::string StartupMessage(const SessionOptions& o) {
  try {
    Session s(o);
  } catch (const kinwell::app::StartupError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Session, StoreThatIsNotADatabaseStopsTheAppAndIsLeftAlone) {
  TempDir dir;
  const fs::path store = dir.path / "data" / "prefs.sqlite3";
  const std::string garbage(4096, 'x');
  Write(store, garbage);
  const std::string msg = StartupMessage(Options(dir));
  EXPECT_NE(msg.find(store.string()), std::string::npos) << msg;
  std::ifstream in(store);
  std::stringstream back;
  back << in.rdbuf();
  EXPECT_EQ(back.str(), garbage);
}

TEST(Session, UnusableDataDirectoryStopsTheApp) {
  TempDir dir;
  Write(dir.path / "file", "x");
  auto o = Options(dir);
  // A regular file stands where a parent directory is needed, so creation fails even for root,
  // whom permission bits would not stop.
  o.dataDir = (dir.path / "file" / "data").string();
  EXPECT_NE(StartupMessage(o).find("file"), std::string::npos);
}

TEST(Session, OneAppPerDataDirectoryTheSecondNamesTheHolder) {
  TempDir dir;
  const auto o = Options(dir);
  {
    Session first(o);
    // Both sessions live in this process, so the lock must also refuse a second holder with the
    // same pid, and the expected pid is our own.
    const std::string msg = StartupMessage(o);
    EXPECT_NE(msg.find(o.dataDir), std::string::npos) << msg;
    EXPECT_NE(msg.find("(pid " + std::to_string(getpid()) + ")"), std::string::npos) << msg;
    // Another data directory is not held.
    auto other = o;
    other.dataDir += "-other";
    EXPECT_EQ(StartupMessage(other), "");
  }
  // The lock goes with its session, also one that failed to start.
  Write(dir.path / "data" / "prefs.sqlite3", std::string(4096, 'x'));
  // Naming the store instead of a holder shows that startup got past the lock of the first
  // session.
  EXPECT_NE(StartupMessage(o).find("prefs.sqlite3"), std::string::npos);
  fs::remove(dir.path / "data" / "prefs.sqlite3");
  // Succeeds only if the failed start just above released its lock too.
  EXPECT_EQ(StartupMessage(o), "");
}

// The shipped settings with one key changed (or removed when `value` is null).
std::string SettingsWith(const std::string& key, const nlohmann::json& value) {
  std::ifstream in(std::string(KINWELL_SOURCE_DIR) + "/layout/settings.json");
  nlohmann::json j = nlohmann::json::parse(in);
  // A null value means erase, so a key cannot be set to JSON null through this helper.
  if (value.is_null()) j.erase(key);
  else j[key] = value;
  return j.dump();
}

TEST(Session, LayoutErrorsNameFileAndElement) {
  TempDir dir;
  auto o = Options(dir);
  o.layoutDir = (dir.path / "layout").string();
  struct Case {
    std::string settings, scene, expect;
  };
  // Each row must fail in the constructor. The number 1 does not pass for true.
  const Case cases[] = {
      {SettingsWith("useLogs", 1), R"({"objects": []})",
       "settings.json: useLogs: must be true or false"},
      {SettingsWith("allowFloatingText", nullptr), R"({"objects": []})",
       "settings.json: allowFloatingText: missing"},
      {"{", R"({"objects": []})", "settings.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    Write(dir.path / "layout" / "settings.json", c.settings);
    Write(dir.path / "layout" / "scene.json", c.scene);
    EXPECT_NE(StartupMessage(o).find(c.expect), std::string::npos) << c.expect;
  }

  // Names that no controller declares are refused when the app opens.
  Write(dir.path / "layout" / "settings.json", SettingsWith("useLogs", true));
  // The settings column is empty because the valid settings.json just written serves all rows.
  // Each scene is well-formed JSON with one wrong name or value: UI pointing at M finds the
  // object, but M carries just an AppManager.
  const Case scenes[] = {
      {"", R"({"objects": [{"name": "X", "components": [{"class": "NoSuchClass"}]}]})",
       "objects[0] 'X' component NoSuchClass: no controller of that class"},
      {"",
       R"({"objects": [{"name": "M", "components": [{"class": "AppManager", "refs": {"bogus": "M"}}]}]})",
       "unknown reference 'bogus'"},
      {"",
       R"({"objects": [{"name": "M", "components": [{"class": "AppManager", "refs": {"UI": "Nowhere"}}]}]})",
       "reference 'UI' names no object 'Nowhere'"},
      {"",
       R"({"objects": [{"name": "M", "components": [{"class": "AppManager", "refs": {"UI": "M"}}]}]})",
       "object 'M' has no UI_Manager"},
      {"",
       R"({"objects": [{"name": "M", "components": [{"class": "AppManager", "fields": {"useLogs": "yes"}}]}]})",
       "field 'useLogs' has the wrong type"},
      {"",
       R"({"objects": [{"name": "M", "components": [{"class": "AppManager", "fields": {"useLogs": "${nope}"}}]}]})",
       "unknown setting 'nope'"},
  };
  for (const auto& c : scenes) {
    Write(dir.path / "layout" / "scene.json", c.scene);
    // Built outside the try block, so an error raised this early fails the test. Its destruction
    // frees the directory for the next row.
    Session s(o);
    try {
      s.Launch();
      ADD_FAILURE() << "launched: " << c.expect;
    } catch (const kinwell::engine::LayoutError& e) {
      EXPECT_NE(std::string(e.what()).find("scene.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s.IsOpen());
  }
}

TEST(Session, ModalHeaderAndFloatingTextSwitch) {
  TempDir dir;
  Session s(Options(dir));
  s.Launch();
  std::vector<std::string> headers, floats;
  // The lambdas refer to local vectors, which are destroyed before s because s was declared
  // earlier. The presenters are therefore cleared before the test ends.
  Screens::SetModalPresenter(
      [&](const std::string& h, const std::string&, NotificationType) { headers.push_back(h); });
  Screens::SetFloatingTextPresenter([&](const std::string& t) { floats.push_back(t); });
  s.Act([&] {
    AppManager::instance->CreateNotification("", "body", NotificationType::Error);
    AppManager::instance->CreateNotification("Title", "body", NotificationType::Error);
    AppManager::instance->CreateFloatingText("shown");
    AppManager::instance->allowFloatingText = false;
    AppManager::instance->CreateFloatingText("hidden");
  });
  Screens::SetModalPresenter(nullptr);
  Screens::SetFloatingTextPresenter(nullptr);
  EXPECT_EQ(headers, (std::vector<std::string>{"Notification", "Title"}));
  EXPECT_EQ(floats, std::vector<std::string>{"shown"});
}

TEST(Session, ASecondManagerIsDestroyedAndTheFirstStays) {
  TempDir dir;
  Session s(Options(dir));
  s.Launch();
  AppManager* first = AppManager::instance;
  auto obj = std::make_unique<kinwell::engine::GameObject>("Second");
  auto* second = static_cast<AppManager*>(obj->AddComponent(std::make_unique<AppManager>()));
  kinwell::engine::GameObject* node = s.Scene()->AddRoot(std::move(obj));
  s.Act([&] { second->Awake(); });
  EXPECT_EQ(AppManager::instance, first);
  // Awake only marks the object; the next Frame removes it. After that node and second dangle, so
  // the check searches by name.
  EXPECT_TRUE(node->markedForDestroy);
  s.Frame(Session::kFrame);
  EXPECT_EQ(s.Scene()->FindObject("Second"), nullptr);
  EXPECT_EQ(AppManager::instance, first);
}

TEST(Script, TokenizerKeepsQuotedTextAndDropsComments) {
  auto t = kinwell::app::Tokenize(R"(pref-set "Key: a b" text "say \"hi\"" # note)");
  ASSERT_TRUE(t);
  // The four tokens are pref-set, Key: a b, text and say "hi"; the note after # adds none.
  ASSERT_EQ(t->size(), 4u);
  EXPECT_EQ((*t)[1].text, "Key: a b");
  EXPECT_EQ((*t)[3].text, "say \"hi\"");
  EXPECT_TRUE((*t)[3].quoted);
  auto empty = kinwell::app::Tokenize(R"(pref-set K text "")");
  ASSERT_TRUE(empty);
  // An empty quoted string still yields a token; if it were dropped, back() would be the word
  // text.
  EXPECT_EQ(empty->back().text, "");
  EXPECT_FALSE(kinwell::app::Tokenize(R"(pref "open)"));
}
