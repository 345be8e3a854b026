/*
 * Lays pages side by side and moves the whole pager node by whole page widths, following a finger,
 * a swipe or a dot. Start must run first: it records the resting position in panelLocation, from
 * which drags and page changes are measured. OnEndDrag and DotClicked choose the target and update
 * currentPage and the dots, then Glide runs SmoothMove. While that routine runs, canSwipe is false
 * and drags, swipes and dot taps are ignored.
 */
#include "ui/PageSwiper.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/runtime.h"
#include "ui/Cues.h"
#include "ui/PageSwiper_InteractiveDot.h"

using kinwell::engine::GameObject;
using kinwell::engine::Vec2;

namespace {
constexpr float kDefaultScreenWidth = 1080;
// Eases in and out: 0.2 gives 0.104, 0.5 gives 0.5. The clamp makes an overshooting last step end
// at exactly 1.
float Smoothstep(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}
}  // namespace

// The result is always positive, which OnEndDrag relies on when it divides by it.
float PageSwiper::ScreenWidth() const {
  if (scaler && scaler->referenceWidth > 0) return scaler->referenceWidth;
  return kDefaultScreenWidth;
}

void PageSwiper::Start() {
  GameObject* pages = content ? content.get() : gameObject;
  panelsLocations.clear();
  panelsRectTransforms.clear();
  for (auto& page : pages->children) {
    // Keeps the x each page had before the layout below resets it to 0.
    panelsLocations.push_back(page->position.x);
    panelsRectTransforms.push_back(page.get());
  }
  interactiveDots.clear();
  if (auto* scene = kinwell::engine::ActiveScene(); scene && dotTemplate && holderForDots) {
    // Dots count from 1 up to totalPages, which is a setting and is not taken from the number of
    // children.
    for (int i = 1; i <= totalPages; ++i) {
      auto* obj = scene->Instantiate(dotTemplate, holderForDots);
      auto* dot = obj ? obj->GetComponentInChildren<PageSwiper_InteractiveDot>() : nullptr;
      if (!dot) continue;
      obj->scale = {1, 1};
      dot->InitDot(this, i);
      interactiveDots.push_back(dot);
    }
  }
  SetActiveDot(1);
  panelLocation = gameObject->position;
  // Side by side, each page exactly one parent width wide.
  for (size_t j = 0; j < panelsRectTransforms.size(); ++j) {
    GameObject* page = panelsRectTransforms[j];
    const float x = static_cast<float>(j);
    // The anchors are fractions of the parent: page 0 spans 0 to 1, page 2 spans 2 to 3. With zero
    // offsets, the pages follow the parent's width.
    page->rect = kinwell::engine::Rect{{x, 0}, {x + 1, 1}, {0, 0}, {0, 0}};
    page->position = {0, 0};
  }
}

// Places the pager relative to its resting position, not its last one, because dx is the whole
// distance since the press. On page 1, dx = 50 gives d = -50 and is ignored, as there is no page
// to the left; dx = -50 moves the pager 50 to the left.
void PageSwiper::OnDrag(float dx) {
  if (!canSwipe) return;
  const float d = -dx;
  if (currentPage == 1 && d < 0) return;
  if (currentPage == totalPages && d > 0) return;
  gameObject->position = {panelLocation.x - d, panelLocation.y};
}

void PageSwiper::OnEndDrag(float dx) {
  if (!canSwipe) return;
  const float width = ScreenWidth();
  // The swipe as a share of the page width, positive towards the next page. With a width of 1080
  // and the default threshold of 0.2, dx = -108 gives 0.1 and glides back, while dx = -270 gives
  // 0.25 and turns the page.
  const float p = -dx / width;
  if (std::fabs(p) < percentThreshold) {
    Glide(panelLocation);
    return;
  }
  // On the first or last page neither branch may apply; the target then stays the resting position
  // and the pager glides back.
  Vec2 target = panelLocation;
  if (p > 0 && currentPage < totalPages) {
    ++currentPage;
    target.x -= width;
  } else if (p < 0 && currentPage >= 2) {
    --currentPage;
    target.x += width;
  }
  Glide(target);
  panelLocation = target;
  SetActiveDot(currentPage);
}

void PageSwiper::DotClicked(int page) {
  if (!canSwipe || page == currentPage) return;
  Vec2 target = panelLocation;
  // The pager moves against the page order: from page 1 to page 3 at width 1080 the shift is 1080
  // * (1 - 3) = -2160. panelLocation is updated when the glide ends.
  target.x += ScreenWidth() * static_cast<float>(currentPage - page);
  Glide(target);
  currentPage = page;
  SetActiveDot(page);
}

// Dims all dots and then lights one, so no earlier dot has to be remembered. A number outside the
// list leaves all of them dim.
void PageSwiper::SetActiveDot(int dotNumber) {
  for (auto& dot : interactiveDots)
    if (dot->dotImage && dot->dotImage->image) dot->dotImage->image->color = dotDisabled;
  if (dotNumber >= 1 && dotNumber <= static_cast<int>(interactiveDots.size())) {
    PageSwiper_InteractiveDot* dot = interactiveDots[static_cast<size_t>(dotNumber - 1)];
    if (dot->dotImage && dot->dotImage->image) dot->dotImage->image->color = dotEnabled;
  }
}

// Starts from where the node is now, so a released drag continues without a jump.
void PageSwiper::Glide(Vec2 target) {
  StopRoutine(glide_);
  glide_ = StartRoutine(SmoothMove(gameObject->position, target, easing));
}

// Moves the pager only; currentPage and the dots stay as they are.
void PageSwiper::StartSmoothMove(Vec2 start, Vec2 end, float seconds) {
  if (!canSwipe) return;
  StopRoutine(glide_);
  glide_ = StartRoutine(SmoothMove(start, end, seconds));
}

// Interpolates by elapsed time and not by frame count. It alone sets canSwipe back to true, at its
// end, so a glide stopped without a successor would leave the pager locked.
kinwell::engine::Routine PageSwiper::SmoothMove(Vec2 start, Vec2 end, float seconds) {
  Cues::ShowActivity();
  canSwipe = false;
  float t = 0;
  for (;;) {
    const float dt = static_cast<float>(Loop().DeltaTime());
    // A duration of zero or less adds 2, which passes 1 at once and puts the pager at its end in
    // the first step.
    t += seconds > 0 ? dt / seconds : 2.0f;
    const float k = Smoothstep(t);
    gameObject->position = {start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k};
    if (t >= 1.0f) break;
    co_await kinwell::engine::NextFrame{};
  }
  // Swipes are taken again in the frame that draws the pager at rest: a swipe as soon as the
  // page is seen standing still turns the page.
  panelLocation = gameObject->position;
  canSwipe = true;
}

KINWELL_CLASS_TABLE(PageSwiper, .Field("percentThreshold", &PageSwiper::percentThreshold)
                                    .Ref("scaler", &PageSwiper::scaler)
                                    .Field("easing", &PageSwiper::easing)
                                    .Field("totalPages", &PageSwiper::totalPages)
                                    .Field("currentPage", &PageSwiper::currentPage)
                                    .Field("dotEnabled", &PageSwiper::dotEnabled)
                                    .Field("dotDisabled", &PageSwiper::dotDisabled)
                                    .Field("canSwipe", &PageSwiper::canSwipe)
                                    .Field("x_pos", &PageSwiper::x_pos)
                                    .Ref("content", &PageSwiper::content)
                                    .Ref("dotTemplate", &PageSwiper::dotTemplate)
                                    .Ref("holderForDots", &PageSwiper::holderForDots)
                                    .Action("OnDrag", &PageSwiper::OnDrag)
                                    .Action("OnEndDrag", &PageSwiper::OnEndDrag)
                                    .Action("DotClicked", &PageSwiper::DotClicked)
                                    .Action("SetActiveDot", &PageSwiper::SetActiveDot))
