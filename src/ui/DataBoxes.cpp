/*
 * Writes the two counts into their text nodes, taking both from the live level progress or,
 * without one, both from the stored values. A node that is unset or has no text part is skipped.
 */
#include "ui/DataBoxes.h"

#include <string>

#include "game/GameContext.h"
#include "model/MemoryManager_Core.h"

void DataBoxes::Show() {
  const LevelProgress* lp = GameContext::LiveLevel();
  if (lp) Show(lp->HugTasksCompleted, lp->WeeksCompleted);
  else
    Show(MemoryManager_Core::GetHugTasksCompleted(), MemoryManager_Core::GetWeeksAmountCompleted());
}

void DataBoxes::Show(int tasksCompleted, int weeksCompleted) {
  if (tasksCompletedVariable && tasksCompletedVariable->text)
    tasksCompletedVariable->text->text = std::to_string(tasksCompleted);
  if (weeksCompletedVariable && weeksCompletedVariable->text)
    weeksCompletedVariable->text->text = std::to_string(weeksCompleted);
}

// Show is overloaded, so the cast is needed to pick the version without arguments.
KINWELL_CLASS_TABLE(DataBoxes,
                    .Ref("tasksCompletedVariable", &DataBoxes::tasksCompletedVariable)
                        .Ref("weeksCompletedVariable", &DataBoxes::weeksCompletedVariable)
                        .Action("Show", static_cast<void (DataBoxes::*)()>(&DataBoxes::Show)))
