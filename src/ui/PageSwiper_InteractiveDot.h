#pragma once
#include "engine/object.h"

class PageSwiper;

// One dot of a pager; a tap glides to its page.
class PageSwiper_InteractiveDot : public kinwell::engine::Component {
  KINWELL_COMPONENT(PageSwiper_InteractiveDot)
 public:
  kinwell::engine::Ref<PageSwiper> instance;
  int assignedPage = 0;  // 1 .. totalPages; 0: not set up
  kinwell::engine::Ref<kinwell::engine::GameObject> dotImage;

  void InitDot(PageSwiper* pager, int page);
  void OnClick_DotPressed();
};
