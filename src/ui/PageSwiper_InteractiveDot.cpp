/*
 * Passes a tap on a dot to its pager as a page number. InitDot has to run first; until then a tap
 * is only logged.
 */
#include "ui/PageSwiper_InteractiveDot.h"

#include "engine/runtime.h"
#include "ui/Cues.h"
#include "ui/PageSwiper.h"

void PageSwiper_InteractiveDot::InitDot(PageSwiper* pager, int page) {
  instance = pager;
  assignedPage = page;
}

void PageSwiper_InteractiveDot::OnClick_DotPressed() {
  if (assignedPage == 0 || !instance) {
    kinwell::engine::Log().Error("Interactive dot has not been assigled");
    return;
  }
  // Sounds even for the page already shown, which DotClicked then ignores.
  Cues::ButtonClick();
  instance->DotClicked(assignedPage);
}

KINWELL_CLASS_TABLE(PageSwiper_InteractiveDot,
                    .Field("assignedPage", &PageSwiper_InteractiveDot::assignedPage)
                        .Ref("dotImage", &PageSwiper_InteractiveDot::dotImage)
                        .Action("OnClick_DotPressed",
                                &PageSwiper_InteractiveDot::OnClick_DotPressed))
