/*
 * Checks how the app's start joins two service starts into one completion, and how consent decides
 * what is sent. StartApp builds one object with the bootstrap, a counting component and the
 * mediator, and wakes it. Each test calls StartAll itself, which leaves room to change the consent
 * first. Frames then carry time past both start delays, and the call count and the sent lines show
 * the result.
 */
#include <gmock/gmock.h>

#include <thread>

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
// Makes the method reachable by the text "CompletionProbe.Done", which is how the completion event
// names its targets.
KINWELL_CLASS_TABLE(CompletionProbe, .Action("Done", &CompletionProbe::Done))

namespace kinwell::test {
namespace {
using Tessaro::Firebase::Runtime::FirebaseApplication;

// The bootstrap (with a completion probe) and the mediator, with "facebookAutoEvents" on.
class BootstrapTest : public AnalyticsTest {
 protected:
  void StartApp() {
    KinwellClassTable_CompletionProbe(engine::ClassRegistry::Get());
    settings = nlohmann::json::parse(
        R"({"remoteConfig": {"booleans": [{"key": "facebookAutoEvents", "default": false}]}})");
    rt.runtime.settings = &settings;
    // Differs from the default of false in the settings, so auto-events turning on shows that the
    // remote value was used.
    Apply(*firebase, "remote", {"facebookAutoEvents", "true"});
    scene = std::make_unique<engine::Scene>(rt.loop);
    auto go = std::make_unique<engine::GameObject>("App");
    app = static_cast<App*>(go->AddComponent(std::make_unique<App>()));
    // The second name has no action behind it. It must end in a warning and not keep Done from
    // being called.
    app->_onCompleteInitialize.entries = {"CompletionProbe.Done", "CompletionProbe.Missing"};
    probe = static_cast<CompletionProbe*>(go->AddComponent(std::make_unique<CompletionProbe>()));
    go->AddComponent(std::make_unique<KinwellAnalyticsMediator>());
    scene->AddRoot(std::move(go));
    rt.runtime.scene = scene.get();
    scene->AwakeAll();
  }
  // A member, because the runtime keeps a pointer to it.
  nlohmann::json settings;
  App* app = nullptr;
  CompletionProbe* probe = nullptr;
};

TEST_F(BootstrapTest, BootstrapCompletesOnceBothServicesHaveStarted) {
  StartApp();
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

TEST_F(BootstrapTest, NothingLeavesWithoutConsentAndGivingItStartsTheServices) {
  StartApp();
  KinwellAnalyticsMediator::Instance->SetEnable(false);  // the stored "no", before any frame
  scene->StartAll();
  Advance(1.5);
  EXPECT_EQ(probe->calls, 1);  // the services started all the same
  // Raises the event from a second thread, as an SDK may. The join makes sure it was delivered
  // before the checks.
  std::thread sdk([] { FirebaseApplication::TokenReceived.Invoke({"token-2"}); });
  sdk.join();
  EXPECT_THAT(Sent(), ::testing::IsEmpty());
  EXPECT_EQ(appsflyer->TokenUpdates(), 0);
  EXPECT_FALSE(firebase->AnalyticsCollectionEnabled());
  EXPECT_FALSE(facebook->AutoLogAppEvents().has_value());

  KinwellAnalyticsMediator::Instance->SetEnable(true);
  EXPECT_THAT(Sent(),
              ::testing::ElementsAre("firebase collection on", "facebook fb_mobile_activate_app",
                                     "facebook auto-events on", "appsflyer token-updated"));
  EXPECT_EQ(appsflyer->TokenUpdates(), 1);  // the latest token, once
  KinwellAnalyticsMediator::Instance->SetEnable(false);
  EXPECT_THAT(Sent(),
              ::testing::ElementsAre("firebase collection off", "facebook auto-events off"));
  FirebaseApplication::TokenReceived.Invoke({"token-3"});
  FirebaseApplication::LogError("while off");
  // Gives anything queued by the two calls above the frames it would need to get out.
  Advance(0.5);
  EXPECT_THAT(Sent(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kinwell::test
