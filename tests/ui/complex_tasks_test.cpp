// The complex task card's figures and bar, and the sub-task row's one-time delete.
#include <gtest/gtest.h>

#include "model/ClassCollection.h"
#include "scene_fixture.h"
#include "ui/C_TaskItem.h"
#include "ui/RepresentedSubTask.h"

namespace {

using kinwell::engine::TimeSpan;

// Only the id and the hugs done and wanted vary; the person and the dates are the same for each
// sub-task.
std::shared_ptr<TaskToDo> Sub(int id, int current, int total) {
  return std::make_shared<TaskToDo>(id, "Mom||1", "03/07/2026 09:00:00", "05/07/2026 00:00:00", "",
                                    current, total, "-1|-1");
}

// Dates are month first, so this task runs from 7 to 11 March 2026, and the time-left figures
// below depend on that last day.
std::shared_ptr<ComplexTask> Task(std::vector<std::shared_ptr<TaskToDo>> subs,
                                  std::string name = "") {
  return std::make_shared<ComplexTask>("CTask_1", "03/07/2026 09:00:00", "03/11/2026 23:59:59",
                                       std::move(subs), std::move(name));
}

// The refs tie the card's fields to the children by name, and the tests look up the same names, so
// renaming a child means changing all of these places.
const char* kCard =
    R"({"objects": [{"name": "Card", "components": [{"class": "C_TaskItem", "refs": {
  "defaultTaskName": "Default", "customTaskName": "Custom", "timeRemaining": "Time",
  "progress": "Progress", "progressBar": "Bar"}}], "children": [
  {"name": "Default", "text": "Multi Task"}, {"name": "Custom", "text": ""},
  {"name": "Time", "text": ""}, {"name": "Progress", "text": ""},
  {"name": "Bar", "image": {"sprite": "", "fill": 0}}]}]})";

struct CardFixture : kinwell::test::SceneFixture {
  // Owned by the scene, so it is valid only until the fixture clears it.
  C_TaskItem* card = nullptr;
  CardFixture() {
    // Has to come before Find, since there is no scene to search until it is built.
    Open(kCard);
    card = Find("Card")->GetComponent<C_TaskItem>();
  }
  // Neither this nor Fill checks for a missing object or part, so the name must be one that kCard
  // gives a text.
  std::string Text(const char* n) { return Find(n)->text->text; }
  float Fill() { return Find("Bar")->image->fill; }
};

TEST(ComplexTaskCard, ShowsTheSummedHugsAndTheTimeLeft) {
  CardFixture f;
  f.t.SetNow(kinwell::engine::DateTime(2026, 3, 7) + TimeSpan::FromHours(9.5));
  // The sub-tasks add up to 4 + 3 + 0 = 7 hugs done out of 5 + 3 + 2 = 10, hence a bar filled to
  // 0.7. With no name given, the default title shows.
  auto task = Task({Sub(1, 4, 5), Sub(2, 3, 3), Sub(3, 0, 2)});
  f.card->UpdateTaskUI(task);
  EXPECT_EQ(f.Text("Progress"), "7/10");  // the total written as a whole number
  EXPECT_FLOAT_EQ(f.Fill(), 0.7f);
  // At 9:30 on the 7th there are 4 days to the 11th and 14.5 hours left of today, cut to 14.
  EXPECT_EQ(f.Text("Time"), "4d 14h");  // days to the last day, hours left of today
  EXPECT_TRUE(f.Find("Default")->active);
  EXPECT_FALSE(f.Find("Custom")->active);
  // It counts down as the days pass, as the opened task does (the minute tick redraws it).
  f.t.clock.Advance(TimeSpan::FromDays(2) + TimeSpan::FromHours(3));
  // Only the clock has moved, to 12:30 on the 9th, and no frame has run, so the new text comes
  // from this call alone.
  f.card->RefreshTimeLeft();
  EXPECT_EQ(f.Text("Time"), "2d 11h");
  EXPECT_EQ(f.Text("Time"), C_TaskItem::TimeLeftText(*task));

  task->taskName = "Family";
  f.card->UpdateTaskUI(task);
  EXPECT_FALSE(f.Find("Default")->active);
  EXPECT_EQ(f.Text("Custom"), "Family");

  // A last day that is no date counts no days rather than a wrong number.
  task->taskExpirationTime = "soon";
  f.card->UpdateTaskUI(task);
  EXPECT_EQ(f.Text("Time"), "0d 11h");
}

TEST(ComplexTaskCard, OverlappingBarAnimationsNeverStepBack) {
  CardFixture f;
  auto task = Task({Sub(1, 0, 5), Sub(2, 0, 5)});
  // Draws the card at 0 of 10 first, so the animations have a starting point.
  f.card->UpdateTaskUI(task);
  // Three quick hugs, one frame apart: each animation carries on from the shared position.
  float last = 0;
  for (int h = 1; h <= 3; ++h) {
    task->components[0]->currentProgress = h;
    f.card->OnChange_UpdateTaskUI(task);
    f.Frames(1);
    EXPECT_GE(f.Fill(), last);
    last = f.Fill();
  }
  EXPECT_EQ(f.Text("Progress"), "3/10");
  // Two seconds of frames let the overlapping animations run out while the bar is still checked at
  // each one.
  for (int i = 0; i < 120; ++i) {
    f.Frames(1);
    EXPECT_GE(f.Fill(), last);
    last = f.Fill();
  }
  EXPECT_GE(f.card->shreddedCurrProg, 3.f);
  // The shared position may end past 3, but by less than one step for each of the three
  // animations; currentProgress itself has to settle on exactly 3.
  EXPECT_LT(f.card->shreddedCurrProg, 3.f + 3 * f.card->iterationsAdding);
  EXPECT_FLOAT_EQ(f.card->currentProgress, 3.f);
}

TEST(RepresentedSubTaskRow, DeletesItsSubTaskOnceAndLeavesAfterItsDelays) {
  kinwell::test::SceneFixture f;
  f.Open(R"({"objects": [{"name": "Row", "components": [{"class": "RepresentedSubTask", "refs": {
    "PersonToHug": "Person", "RepsAmount": "Reps", "labelPanel": "Label", "personLabelTxt": "LabelText",
    "DeletePanel": "Delete"}}], "children": [
    {"name": "Person", "text": ""}, {"name": "Reps", "text": ""},
    {"name": "Label", "active": false, "children": [{"name": "LabelText", "text": ""}]},
    {"name": "Delete", "active": false}]}]})");
  auto* row = f.Find("Row")->GetComponent<RepresentedSubTask>();
  auto a = Sub(1, 0, 4), b = Sub(2, 0, 4);
  b->hugPerson.label = "Anna";
  std::vector<std::shared_ptr<TaskToDo>> list{a, b, Sub(3, 0, 4)};
  // The row gets the list's address and removes its sub-task from that same list, so the effect
  // shows in the test's own vector.
  row->SetValues(b, &list);
  EXPECT_EQ(f.Find("Person")->text->text, "Mom");
  EXPECT_EQ(f.Find("Reps")->text->text, "Hugs: 4");
  EXPECT_TRUE(f.Find("Label")->active);
  EXPECT_EQ(f.Find("LabelText")->text->text, "Anna");

  row->OnClick_ClickOnTask();
  EXPECT_TRUE(f.Find("Delete")->active);
  row->OnClick_DeleteTask();
  row->OnClick_DeleteTask();  // again during the removal
  // Stops the test if the size is wrong, before list[0] is read. A second removal would have left
  // one entry.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], a);
  EXPECT_FALSE(f.Find("Delete")->active);
  // The row object outlives its list entry: it is still there after 2.1 seconds and gone by 2.3.
  f.Seconds(2.1);
  EXPECT_NE(f.Find("Row"), nullptr);
  f.Seconds(0.2);
  EXPECT_EQ(f.Find("Row"), nullptr);
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
