/*
 * Draws the week's stars against its goal as a text and a bar, and binds the card's members by
 * name.
 */
#include "ui/WeekTaskBox.h"

#include <fmt/format.h>

#include "core/AppManager.h"

void WeekTaskBox::UpdateData() {
  ++updates;
  auto* app = AppManager::instance;
  const LevelProgress* lp = app ? app->levelProgress.get() : nullptr;
  if (!lp) return;
  const int cur = lp->currentWeekStarsExperience, goal = lp->currentWeekGoal;
  if (weekTxt && weekTxt->text) weekTxt->text->text = fmt::format("Week goal: {0}/{1} stars", cur, goal);
  // A goal of 0 or less leaves the bar empty; otherwise 5 of 20 stars fill 0.25.
  if (progressBar && progressBar->image)
    progressBar->image->fill = goal > 0 ? static_cast<float>(cur) / static_cast<float>(goal) : 0.f;
}

KINWELL_REGISTER_CLASS(WeekTaskBox,
    .Field("updates", &WeekTaskBox::updates)
    .Ref("weekTxt", &WeekTaskBox::weekTxt)
    .Ref("progressBar", &WeekTaskBox::progressBar)
    .Action("UpdateData", &WeekTaskBox::UpdateData))
