#pragma once
#include <string>
#include <vector>

#include "engine/object.h"

class PageSwiper_InteractiveDot;
namespace kinwell::engine {
class CanvasScaler;
}

// A horizontal pager: one full-width page at a time, changed by a swipe or a dot, with a
// smoothstep glide between pages. The pager's node moves as a whole, carrying its pages.
class PageSwiper : public kinwell::engine::Component {
  KINWELL_COMPONENT(PageSwiper)
 public:
  using Vec2 = kinwell::engine::Vec2;

  Vec2 panelLocation;
  float percentThreshold = 0.2f;
  float easing = 0.5f;
  int totalPages = 1;
  int currentPage = 1;
  std::string dotEnabled = "#7c5cd6", dotDisabled = "#d9cff3";
  std::vector<float> panelsLocations;
  kinwell::engine::Ref<kinwell::engine::GameObject> content;
  std::vector<kinwell::engine::Ref<PageSwiper_InteractiveDot>> interactiveDots;
  const kinwell::engine::Template* dotTemplate = nullptr;
  kinwell::engine::Ref<kinwell::engine::GameObject> holderForDots;
  // The canvas's scaler, whose reference width is a page's.
  kinwell::engine::Ref<kinwell::engine::CanvasScaler> scaler;
  std::vector<kinwell::engine::Ref<kinwell::engine::GameObject>> panelsRectTransforms;
  float x_pos = 0;
  bool canSwipe = true;

  void Start() override;

  // dx: how far the finger moved right since the press (the press x minus the current x,
  // negated), in layout pixels.
  void OnDrag(float dx);
  void OnEndDrag(float dx);
  void DotClicked(int page);
  void SetActiveDot(int dotNumber);
  void StartSmoothMove(Vec2 start, Vec2 end, float seconds);

  // The width one page takes: the screen's reference width.
  float ScreenWidth() const;

 private:
  kinwell::engine::Routine SmoothMove(Vec2 start, Vec2 end, float seconds);
  void Glide(Vec2 target);
  kinwell::engine::RoutineId glide_ = 0;
};
