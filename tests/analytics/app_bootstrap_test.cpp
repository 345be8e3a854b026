#include <gmock/gmock.h>

#include "analytics_fixture.h"
#include "core/App.h"

namespace {
class CompletionProbe : public kinwell::engine::Component {
  KINWELL_COMPONENT(CompletionProbe)
 public:
  void Done() { ++calls; }
  int calls = 0;
};
}  // namespace
KINWELL_REGISTER_CLASS(CompletionProbe, .Action("Done", &CompletionProbe::Done))

namespace kinwell::test {
namespace {

TEST_F(AnalyticsTest, BootstrapCompletesOnceBothServicesHaveStarted) {
  nlohmann::json settings = nlohmann::json::parse(
      R"({"remoteConfig": {"booleans": [{"key": "facebookAutoEvents", "default": false}]}})");
  rt.runtime.settings = &settings;
  Apply(*firebase, "remote", {"facebookAutoEvents", "true"});
  scene = std::make_unique<engine::Scene>(rt.loop);
  auto go = std::make_unique<engine::GameObject>("App");
  auto* app = static_cast<App*>(go->AddComponent(std::make_unique<App>()));
  app->_onCompleteInitialize.entries = {"CompletionProbe.Done", "CompletionProbe.Missing"};
  auto* probe = static_cast<CompletionProbe*>(go->AddComponent(std::make_unique<CompletionProbe>()));
  scene->AddRoot(std::move(go));
  rt.runtime.scene = scene.get();
  scene->AwakeAll();
  scene->StartAll();

  Advance(0.4);  // Firebase is done, Facebook is not
  EXPECT_EQ(probe->calls, 0);
  EXPECT_FALSE(facebook->AutoLogAppEvents().has_value());
  Advance(0.6);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(facebook->AutoLogAppEvents(), true);
  EXPECT_EQ(appsflyer->TokenUpdates(), 1);
  auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] Complete App initialize"));
  EXPECT_TRUE(AnyLineHas(logs, "no action CompletionProbe.Missing"));
  Advance(1.0);
  EXPECT_EQ(probe->calls, 1);
}

}  // namespace
}  // namespace kinwell::test
