/*
 * Checks how remote configuration turns JSON settings and fetched text into typed reads, and what
 * carries over to a later launch. The fixture gives the runtime a settings object with declared
 * keys and defaults. Most tests put remote values on the Firebase object first, then wake the
 * wrapper and advance the clock, and only then read through the static getters. The last two tests
 * skip the launch and build the configuration straight from JSON.
 */
#include <gmock/gmock.h>

#include "analytics/firebase/RemoteConfig.h"
#include "analytics_fixture.h"
#include "engine/layout.h"

namespace kinwell::test {
namespace {
using Tessaro::Firebase::Runtime::FirebaseApplication;
using Tessaro::Firebase::Runtime::RemoteConfig;

class RemoteConfigTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    settings = nlohmann::json::parse(R"({"remoteConfig": {
      "booleans": [{"key": "flag", "default": false, "save": true}],
      "strings": [{"key": "title", "default": "Hi", "save": true}],
      "numbers": [{"key": "bad", "default": 4.5}, {"key": "rate", "default": 1, "save": true}]}})");
    // The runtime is given a pointer, so the JSON is a member that lives through every launch of a
    // test; a local here would dangle.
    rt.runtime.settings = &settings;
  }
  void Launch() {
    FirebaseApplication::Awake();
    Advance(1.0);
  }
  nlohmann::json settings;
};

TEST_F(RemoteConfigTest, ReadersFallBackAsDescribed) {
  Apply(*firebase, "remote", {"word", "Yes"});
  Apply(*firebase, "remote", {"empty", ""});
  Apply(*firebase, "remote", {"maybe", "maybe"});
  Apply(*firebase, "remote", {"up", "2.9"});
  Apply(*firebase, "remote", {"down", "-2.9"});
  Launch();
  EXPECT_FALSE(RemoteConfig::GetBool("facebookAutoEvents", false));  // not declared
  EXPECT_TRUE(RemoteConfig::GetBool("word", false));
  EXPECT_FALSE(RemoteConfig::GetBool("empty", true));
  EXPECT_TRUE(RemoteConfig::GetBool("maybe", true));
  // Integer reads cut the fraction toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down
  // would give -3.
  EXPECT_EQ(RemoteConfig::GetInt("up", 0), 2);
  EXPECT_EQ(RemoteConfig::GetInt("down", 0), -2);
  EXPECT_EQ(RemoteConfig::GetInt("maybe", 7), 7);  // not a number: the caller's default
  EXPECT_EQ(RemoteConfig::GetDouble("maybe", 0.5), 0.5);
  EXPECT_EQ(RemoteConfig::GetString("up", "x"), "2.9");
  EXPECT_EQ(RemoteConfig::GetString("flag", "x"), "x");  // other maps are not consulted
}

TEST_F(RemoteConfigTest, BadNumberTakesItsDefaultAndThePassGoesOn) {
  Apply(*firebase, "remote", {"bad", "twelve"});
  Apply(*firebase, "remote", {"rate", "2.5"});
  Apply(*firebase, "remote", {"extra", "e"});
  Launch();
  EXPECT_EQ(RemoteConfig::GetDouble("bad", 0), 4.5);
  EXPECT_EQ(RemoteConfig::GetDouble("rate", 0), 2.5);
  // This key is not declared in the settings, yet its received text can be read.
  EXPECT_EQ(RemoteConfig::GetString("extra", ""), "e");
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "\"bad\" is not a number"));
}

TEST_F(RemoteConfigTest, ReceivedValuesAreRememberedForLaunchesWithoutThem) {
  Apply(*firebase, "remote", {"flag", "true"});
  Apply(*firebase, "remote", {"title", "Hello"});
  Apply(*firebase, "remote", {"rate", "0.1"});
  Launch();
  EXPECT_EQ(rt.prefs.GetInt("saveRemoteProp_flag", 0), 1);
  Reset();
  firebase->OnQuit();
  Apply(*firebase, "remote-clear", {});
  Launch();  // the fetch fails now
  // The declared defaults are false, "Hi" and 1, so these three reads can pass only with values
  // stored by the first launch.
  EXPECT_TRUE(RemoteConfig::GetBool("flag", false));
  EXPECT_EQ(RemoteConfig::GetString("title", ""), "Hello");
  EXPECT_EQ(RemoteConfig::GetDouble("rate", 0), static_cast<double>(0.1f));  // single precision
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Remote Config fetch failed"));
}

TEST_F(RemoteConfigTest, ResetToDefaultOnlyFillsEmptyMaps) {
  auto rc = RemoteConfig::FromSettings(settings, "settings.json");
  ASSERT_TRUE(rc);
  rc->ResetToDefault();
  EXPECT_EQ(RemoteConfig::GetString("title", ""), "Hi");
  RemoteConfig::_stringValues["title"] = "changed";
  // The string map already holds an entry, so this second call leaves it alone instead of putting
  // "Hi" back.
  rc->ResetToDefault();
  EXPECT_EQ(RemoteConfig::GetString("title", ""), "changed");
}

TEST(RemoteConfigAsset, MalformedEntriesNameTheElement) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"remoteConfig": []})", "remoteConfig: must be an object"},
      {R"({"remoteConfig": {"booleans": [{"key": "a", "default": 1}]}})",
       "remoteConfig.booleans[0].default"},
      {R"({"remoteConfig": {"numbers": [{"default": 1}]}})", "remoteConfig.numbers[0]"},
      {R"({"remoteConfig": {"clearOldValues": "no"}})", "remoteConfig.clearOldValues"},
  };
  for (auto [json, part] : cases) {
    try {
      RemoteConfig::FromSettings(nlohmann::json::parse(json), "settings.json");
      // Reached only when the malformed settings were accepted without a throw.
      ADD_FAILURE() << json;
    } catch (const engine::LayoutError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(part));
    }
  }
  // Settings without the section are no error: the result is empty and nothing is thrown.
  EXPECT_FALSE(RemoteConfig::FromSettings(nlohmann::json::object(), "settings.json"));
}

}  // namespace
}  // namespace kinwell::test
