#pragma once
// A scene built from layout JSON given in the test, on the test runtime.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/layout.h"
#include "engine/object.h"
#include "test_runtime.h"

namespace kinwell::test {

struct SceneFixture {
  TestRuntime t;
  engine::LayoutFiles files;
  std::unique_ptr<engine::Scene> scene;

  // Builds (creation handlers not run) from scene.json text; throws LayoutError.
  void Build(const std::string& sceneJson, const std::string& settingsJson = "{}") {
    files.dir = "test-layout";
    files.settings = nlohmann::json::parse(settingsJson);
    files.scene = nlohmann::json::parse(sceneJson);
    scene = std::make_unique<engine::Scene>(t.loop);
    t.runtime.scene = scene.get();
    engine::BuildScene(files, *scene);
  }
  void Open(const std::string& sceneJson, const std::string& settingsJson = "{}") {
    Build(sceneJson, settingsJson);
    scene->AwakeAll();
    scene->StartAll();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      t.clock.Advance(engine::TimeSpan::FromSeconds(1.0 / 60.0));
      t.loop.Tick(1.0 / 60.0);
    }
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  engine::GameObject* Find(const std::string& name) { return scene->FindObject(name); }
  ~SceneFixture() {
    if (scene) scene->Clear();
    t.runtime.scene = nullptr;
  }
};

}  // namespace kinwell::test
