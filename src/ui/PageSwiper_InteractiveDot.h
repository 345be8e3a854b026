#pragma once
#include "engine/object.h"

class PageSwiper;

// One dot of a pager; a tap glides to its page.
class PageSwiper_InteractiveDot : public kinwell::engine::Component {
  KINWELL_COMPONENT(PageSwiper_InteractiveDot)
 public:
  PageSwiper* instance = nullptr;
  int assignedPage = 0;  // 1 .. totalPages; 0: not set up
  kinwell::engine::GameObject* dotImage = nullptr;

  void InitDot(PageSwiper* pager, int page);
  void OnClick_DotPressed();
};
