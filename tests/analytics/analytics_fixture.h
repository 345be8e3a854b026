/*
 * Gives each test three fresh SDK services, published as the current ones, and static wrapper
 * state cleared before and after. A test applies its settings to a service, starts the mediator if
 * it needs one, then the wrappers, and steps frames by hand. What the services were sent is read
 * back with Sent.
 */
#pragma once
// A headless analytics set-up: the SDK stand-ins on a temporary data directory, a scene
// with the mediator, and frames that wait for workers first (as `kinwell script` does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analytics/facebook/FacebookApplication.h"
#include "analytics/firebase/FirebaseApplication.h"
#include "analytics/mediator/AnalyticsConsent.h"
#include "analytics/mediator/KinwellAnalyticsMediator.h"
#include "engine/workers.h"
#include "services/analytics_record.h"
#include "services/appsflyer/AppsFlyerService.h"
#include "services/facebook/FacebookService.h"
#include "services/firebase/FirebaseService.h"
#include "temp_dir.h"
#include "test_runtime.h"

namespace kinwell::test {

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::ServiceContext ctx{dir, dir + "/cloud"};
    std::filesystem::create_directories(ctx.cloudDir);
    auto f = std::make_unique<services::FirebaseService>(ctx);
    auto b = std::make_unique<services::FacebookService>(ctx);
    auto a = std::make_unique<services::AppsFlyerService>(ctx);
    // Borrowed pointers are taken before the moves below, which leave f, b and a null.
    firebase = f.get();
    facebook = b.get();
    appsflyer = a.get();
    all.push_back(std::move(f));
    all.push_back(std::move(b));
    all.push_back(std::move(a));
    services::SetCurrentServices(&all);
    Apply(*firebase, "delay", {"0.2"});
    Apply(*facebook, "delay", {"0.5"});
    Reset();
    services::DrainAnalytics();
  }

  // The scene goes while the services are still current, and they are unpublished before `all` is
  // destroyed.
  void TearDown() override {
    if (scene) scene->Clear();
    scene.reset();
    rt.runtime.scene = nullptr;
    Reset();
    services::SetCurrentServices(nullptr);
  }

  // Also called mid-test to act as a restarted process; handlers added before it are expected to
  // be gone.
  static void Reset() {
    Tessaro::Firebase::Runtime::FirebaseApplication::ResetForNewProcess();
    Tessaro::Facebook::Runtime::FacebookApplication::ResetForNewProcess();
    Tessaro::Analytics::Runtime::AnalyticsConsent::ResetForNewProcess();
  }

  // A refused setting fails the test but returns only from this helper, so the caller runs on.
  static void Apply(services::Service& s, const std::string& key, std::vector<std::string> v) {
    auto applied = s.Apply(key, v);
    ASSERT_TRUE(applied.ok()) << applied.error();
  }

  void StartMediator() {
    scene = std::make_unique<engine::Scene>(rt.loop);
    auto go = std::make_unique<engine::GameObject>("Analytics");
    go->AddComponent(std::make_unique<KinwellAnalyticsMediator>());
    scene->AddRoot(std::move(go));
    rt.runtime.scene = scene.get();
    scene->AwakeAll();
    scene->StartAll();
  }

  static void StartWrappers() {
    Tessaro::Firebase::Runtime::FirebaseApplication::Awake();
    Tessaro::Facebook::Runtime::FacebookApplication::BeginInitializee();
  }

  // Waiting first means that what workers post is in the loop before the tick runs.
  void Frame() {
    engine::WaitForWorkers();
    rt.loop.Tick(1.0 / 60.0);
  }
  void Advance(double seconds) {
    // The 0.5 rounds to the nearest frame: 0.1 gives 6 and 1.5 gives 90.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) Frame();
  }

  // Lines sent since the last call, optionally only those starting with `prefix`.
  static std::vector<std::string> Sent(const std::string& prefix = "") {
    std::vector<std::string> out;
    // The drain empties the whole record, so lines that miss the prefix are lost to later calls.
    for (auto& l : services::DrainAnalytics())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // Declared first so it is destroyed last: the scene uses its loop.
  TestRuntime rt;
  const TempDir tmp{"kinwell-analytics"};
  const std::string dir = tmp.path.string();
  std::vector<std::unique_ptr<services::Service>> all;
  services::FirebaseService* firebase = nullptr;
  services::FacebookService* facebook = nullptr;
  services::AppsFlyerService* appsflyer = nullptr;
  std::unique_ptr<engine::Scene> scene;
};

}  // namespace kinwell::test
