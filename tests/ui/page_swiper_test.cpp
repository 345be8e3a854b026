// The pager: drags against the threshold, the edges, dot taps and the glide.
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "ui/PageSwiper.h"
#include "ui/PageSwiper_InteractiveDot.h"

namespace {

// The pager's content is the pager itself, so a swipe moves that one node inside the viewport and
// the three pages travel along as its children. Pages and dots carry no positions or page numbers
// here; the pager has to assign them.
constexpr const char* kSwiperScene = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "CanvasScaler"}]},
  {"name": "Viewport", "rect": "stretch", "children": [
    {"name": "Pager", "rect": "stretch", "label": "Pages",
     "drag": {"onDrag": "Pager.OnDrag", "onEndDrag": "Pager.OnEndDrag"},
     "components": [{"class": "PageSwiper", "fields": {"totalPages": 3, "dotEnabled": "on", "dotDisabled": "off"},
       "refs": {"content": "Pager", "dotTemplate": "Dot", "holderForDots": "Dots", "scaler": "Canvas"}}],
     "children": [{"name": "P1"}, {"name": "P2"}, {"name": "P3"}]}]},
  {"name": "Dots"}
 ],
 "templates": {"Dot": {"role": "decorative", "image": {"sprite": "", "color": "off"}, "button": {"onClick": "Dot.OnClick_DotPressed"},
   "components": [{"class": "PageSwiper_InteractiveDot", "refs": {"dotImage": "Dot"}}]}}
})";

struct PagerFixture : ::testing::Test {
  kinwell::test::SceneFixture f;
  PageSwiper* pager = nullptr;
  void SetUp() override {
    f.Open(kSwiperScene);
    f.Frames(1);
    pager = f.scene->FindAll<PageSwiper>().front();
  }
  float X() const { return pager->gameObject->position.x; }
  // One character per dot in page order, so "100" means page 1 is lit. Lit is judged by the colour
  // name given as dotEnabled.
  std::string LitDots() const {
    std::string out;
    for (auto& d : pager->interactiveDots) out += d->dotImage->image->color == "on" ? '1' : '0';
    return out;
  }
};

TEST_F(PagerFixture, SetsUpDotsAndLaysThePagesSideBySide) {
  ASSERT_EQ(pager->interactiveDots.size(), 3u);
  // Pages count from 1 but the dots are indexed from 0, so index 2 belongs to page 3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pager->interactiveDots[i]->assignedPage, i + 1);
  EXPECT_EQ(LitDots(), "100");
  const auto& r = f.Find("P3")->rect;
  ASSERT_TRUE(r.has_value());
  // Anchors are fractions of the parent's width: page 3 spans from 2 to 3 widths, and a size delta
  // of 0 makes it exactly one width wide.
  EXPECT_EQ(r->anchorMin.x, 2);
  EXPECT_EQ(r->anchorMax.x, 3);
  EXPECT_EQ(r->SizeDelta().x, 0);
}

TEST_F(PagerFixture, ASwipeTurnsThePageFromAFifthOfTheWidth) {
  // dx is how far the finger moved right; 1080 is the screen width.
  struct Case {
    float dx;
    int page;
    float x;
  };
  // The cases share one pager, so each starts on the page the one before left and their order
  // matters. The limit is inclusive: 216 of 1080 is exactly a fifth and turns the page. At rest x
  // is -(page - 1) * 1080, hence -2160 on page 3.
  const Case cases[] = {
      {-162, 1, 0},                        // 15 %: glides back
      {-216, 2, -1080},                    // 20 %: next page
      {-600, 3, -2160}, {-600, 3, -2160},  // nothing after the last page
      {300, 2, -1080},                     // back
      {500, 1, 0},      {500, 1, 0},       // nothing before the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    pager->OnDrag(c.dx);
    pager->OnEndDrag(c.dx);
    // Swiping is locked as soon as the finger lifts, even when the page only glides back or there
    // is no page to turn to, and is free again within 0.6 s.
    EXPECT_FALSE(pager->canSwipe);
    f.Seconds(0.6);
    EXPECT_TRUE(pager->canSwipe);
    EXPECT_EQ(pager->currentPage, c.page);
    EXPECT_NEAR(X(), c.x, 0.01);
  }
}

TEST_F(PagerFixture, DragFollowsTheFingerExceptPastTheEdges) {
  pager->OnDrag(200);
  EXPECT_EQ(X(), 0) << "page 1 ignores a drag to the right";
  // The distance counts from the start of the drag, and the ignored 200 leaves no trace: the
  // result is -100.
  pager->OnDrag(-100);
  EXPECT_EQ(X(), -100);
}

TEST_F(PagerFixture, DotTapGlidesTwoWidthsAndTapsDuringTheGlideAreIgnored) {
  pager->interactiveDots[2]->OnClick_DotPressed();
  // The page number and the dots change at the tap; only the position takes time to follow.
  EXPECT_EQ(pager->currentPage, 3);
  EXPECT_EQ(LitDots(), "001");
  f.Seconds(0.25);
  // About halfway through the smoothstep the pager stands near the middle.
  EXPECT_NEAR(X(), -1080, 150);
  pager->interactiveDots[0]->OnClick_DotPressed();
  // At rest this swipe would turn back a page, being well over a fifth of the width; during the
  // glide it must change nothing.
  pager->OnEndDrag(600);
  EXPECT_EQ(pager->currentPage, 3);
  f.Seconds(0.35);
  EXPECT_NEAR(X(), -2160, 0.01);
  EXPECT_EQ(pager->panelLocation.x, -2160);
  pager->DotClicked(3);  // the current page: nothing
  EXPECT_TRUE(pager->canSwipe);
}

// A person swipes again as soon as the page stands still: that frame already takes it.
TEST_F(PagerFixture, TakesASwipeInTheFrameThatDrawsItAtRest) {
  pager->OnEndDrag(-600);
  int frames = 0;
  // The exact comparison needs the glide to end on the target itself, not just near it. The limit
  // of 120 frames turns a glide that never arrives into a failed assertion instead of an endless
  // loop.
  while (X() != -1080.f && frames < 120) {
    f.Frames(1);
    ++frames;
  }
  ASSERT_EQ(X(), -1080.f);
  EXPECT_TRUE(pager->canSwipe);
  // No frame runs between the page coming to rest and this swipe, so reaching page 3 shows that
  // the lock was lifted in that same frame.
  pager->OnEndDrag(-600);
  EXPECT_EQ(pager->currentPage, 3);
}

TEST_F(PagerFixture, ADotWithoutAPageLogsAndDoesNothing) {
  f.t.Logs();
  // Made outside any scene, so no pager has given it a page.
  PageSwiper_InteractiveDot loose;
  loose.OnClick_DotPressed();
  const auto logs = f.t.Logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "[error] Interactive dot has not been assigled");
}

}  // namespace
