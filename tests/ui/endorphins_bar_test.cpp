// The endorphins bar's animated change: steps, sign, the ding on a rise through the top,
// and the recording of old values at the end.
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "scene_fixture.h"
#include "ui/UI_Endorphins.h"

namespace {
using EndorphinsStore = MemoryManager_Addon_1_Endorphins;

constexpr const char* kBarScene = R"({"objects": [
  {"name": "Frame", "components": [
    {"class": "Animation", "fields": {"id": "punch", "duration": 0.2,
      "tracks": [{"property": "scale", "from": 1.1, "to": 1}]}},
    {"class": "UI_Endorphins", "refs": {"endorphinsBar": "Bar", "foundationPunch": "Frame"}}],
   "children": [{"name": "Bar", "image": {"sprite": "", "fill": 0}}]}
]})";

struct BarFixture : ::testing::Test {
  kinwell::test::SceneFixture f;
  AppManager app;  // the ding goes through the application manager's sound cue
  UI_Endorphins* bar = nullptr;
  std::vector<float> fills;  // the fill after each frame, once it changed
  float shownBefore = 0;

  void SetUp() override {
    app.Wire();
    f.Open(kBarScene);
    bar = f.scene->FindAll<UI_Endorphins>().front();
  }
  void Values(float oldAmount, float amount, float oldCap) {
    EndorphinsStore::SetOldEndorphinsAmount(oldAmount);
    EndorphinsStore::SetCurrentEndorphinsAmount(amount);
    EndorphinsStore::SetOldEndorphinsCap(oldCap);
    EndorphinsStore::SetCurrentEndorphinsCap(std::max(oldCap, amount));
  }
  float Fill() { return f.Find("Bar")->image->fill; }
  // Runs frames for `seconds`, noting each new fill.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      f.Frames(1);
      const float last = fills.empty() ? shownBefore : fills.back();
      if (Fill() != last) fills.push_back(Fill());
    }
  }
  int Dings() {
    int n = 0;
    for (auto& cue : f.t.sound.Drain()) n += cue == "EndorphinsBarDing";
    return n;
  }
};

TEST_F(BarFixture, AnimatedChangesStepFromTheOldValueAndRecordTheNewOnes) {
  struct Case {
    float oldAmount, amount, oldCap, lastShown;
    int dings;
  };
  const Case cases[] = {
      {50, 60, 100, 59.5f, 0},           // a rise: 19 steps of 0.5
      {60, 50, 100, 50.5f, 0},           // a fall: steps of -0.5
      {95, 110, 100, 1.0f * 100, 1},     // through the top after a cap raise: full, one ding
      {99.5f, 105, 100, 1.0f * 100, 0},  // already above 0.99: no ding
      {70, 70, 100, 70, 0},              // equal: drawn once, recorded at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.oldAmount << " -> " << c.amount);
    Values(c.oldAmount, c.amount, c.oldCap);
    fills.clear();
    Dings();
    bar->Callable_ManageEndorphinsBar();
    Run(0.78);
    EXPECT_EQ(EndorphinsStore::GetOldEndorphinsAmount(), c.oldAmount) << "nothing before the delay";
    Run(4);
    EXPECT_NEAR(Fill(), std::min(1.f, c.lastShown / c.oldCap), 1e-4);
    EXPECT_EQ(Dings(), c.dings);
    EXPECT_EQ(EndorphinsStore::GetOldEndorphinsAmount(), c.amount);
    EXPECT_EQ(EndorphinsStore::GetOldEndorphinsCap(), EndorphinsStore::GetCurrentEndorphinsCap());
  }
}

TEST_F(BarFixture, ARiseOfTenTakesNineteenStepsAfterTheDelay) {
  Values(50, 60, 100);
  bar->Callable_ManageEndorphinsBar();
  Run(3);
  // The first drawing shows the first step at once; each step waits 0.025 s.
  ASSERT_FALSE(fills.empty());
  EXPECT_NEAR(fills.front(), 0.505f, 1e-4);
  EXPECT_NEAR(fills.back(), 0.595f, 1e-4);
  EXPECT_LE(fills.size(), 19u);
  EXPECT_GE(fills.size(), 10u) << "steps are spread over frames";
  EXPECT_EQ(bar->oneIterationChange, 0.5f);
}

TEST_F(BarFixture, ASecondAnimationStartsAgainFromTheStoredOldAmount) {
  Values(40, 60, 100);
  bar->Callable_ManageEndorphinsBar();
  Run(1.0);
  const float midway = Fill();
  EXPECT_GT(midway, 0.40f);
  EXPECT_LT(midway, 0.59f);
  bar->Callable_ManageEndorphinsBar();
  Run(0.5);
  EXPECT_FLOAT_EQ(Fill(), midway) << "the first stopped where it was; the second waits its delay";
  EXPECT_EQ(EndorphinsStore::GetOldEndorphinsAmount(), 40) << "the stopped one recorded nothing";
  Run(0.32);
  EXPECT_LT(Fill(), 0.42f) << "drawn again from the stored old amount";
  Run(2);
  EXPECT_NEAR(Fill(), 0.595f, 1e-4);
}

TEST_F(BarFixture, DrawingAtOnceUsesTheOldCapAndFillsAboveNinetyNinePercent) {
  Values(10, 99.2f, 100);
  EndorphinsStore::SetCurrentEndorphinsCap(150);
  bar->ManageEndorphinsBar(false);
  EXPECT_EQ(Fill(), 1.f);
  bar->SetProgressBarProgress(-5, 100);
  EXPECT_LT(Fill(), 0.f) << "a negative fraction is passed on; the bar shows it empty";
  EXPECT_EQ(Dings(), 0);
  EXPECT_TRUE(UI_Endorphins::BarHasNotBeenAlreadyFilled(99, 100));
  EXPECT_FALSE(UI_Endorphins::BarHasNotBeenAlreadyFilled(99.5f, 100));
  EXPECT_FALSE(UI_Endorphins::BarHasNotBeenAlreadyEmptied(0.5f, 100));
}

}  // namespace
