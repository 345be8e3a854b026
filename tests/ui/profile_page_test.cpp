/*
 * Drives the profile page inside a small scene built from JSON text, without launching the whole
 * app. Each test opens that scene afresh, takes the page component from the "Page" object, calls
 * its handlers directly and reads the outcome from the named scene objects, the log or the page's
 * own fields. The tests cover the services button states, the marking of a difficulty and the
 * lookup of the data boxes in a replaceable list row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scene_fixture.h"
#include "ui/DataBoxes.h"
#include "ui/UI_ProfilePage.h"

using namespace kinwell::engine;
using kinwell::test::SceneFixture;

namespace {

// The refs tie the page's fields to objects by name, so a renamed object must be renamed in both
// places. Medium starts out marked and Quit inactive, which gives the tests a known state to
// compare with. Row is only a template, so List begins empty.
const char* kProfileScene = R"({
  "objects": [
    {"name": "Page", "components": [{"class": "UI_ProfilePage", "refs": {
      "connectToServicesBtn": "Services", "QuitServicesImage": "Quit",
      "currentDifficultyVariable": "Pick", "diffBoxImg_Easy": "Easy",
      "diffBoxImg_Medium": "Medium", "diffBoxImg_Hard": "Hard"}}],
     "children": [
      {"name": "Services", "button": {}, "children": [{"name": "Quit", "active": false}]},
      {"name": "Pick", "text": "Medium mode"},
      {"name": "Easy", "image": "diff_box_deselected"},
      {"name": "Medium", "image": "diff_box_selected"},
      {"name": "Hard", "image": "diff_box_deselected"},
      {"name": "List"}
    ]}
  ],
  "templates": {
    "Row": {"components": [{"class": "DataBoxes", "refs": {"tasksCompletedVariable": "Tasks", "weeksCompletedVariable": "Weeks"}}],
            "children": [{"name": "Tasks", "text": ""}, {"name": "Weeks", "text": ""}]}
  }
})";

// The whole line must match, including its level prefix such as "[info]".
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ProfilePage, HiddenServicesButtonGoesAndATapStillArrivingIsAnError) {
  SceneFixture f;
  f.Open(kProfileScene);
  auto* page = f.Find("Page")->GetComponent<UI_ProfilePage>();
  f.t.Logs();
  // Disconnect comes first because it turns Quit on; the check after Connect then proves that Quit
  // was switched off again, not that it was still inactive from the scene.
  page->SetServicesButtonState(UI_ProfilePage::ServicesButtonState::Disconnect);
  EXPECT_TRUE(f.Find("Services")->active);
  EXPECT_TRUE(f.Find("Quit")->active);
  page->SetServicesButtonState(UI_ProfilePage::ServicesButtonState::Hidden);
  EXPECT_FALSE(f.Find("Services")->active);
  page->OnClick_ServicesBtn();
  auto logs = f.t.Logs();
  EXPECT_TRUE(HasLine(logs, "[info] SetServicesButtonState(), new button state: [Hidden]"));
  EXPECT_TRUE(HasLine(logs, "[info] OnClick_ServicesBtn(), currentBtnState: [Hidden]"));
  EXPECT_TRUE(HasLine(logs, "[error] Error! Services button should be hidden!"));
  // Back to Connect: shown again, the sign-out picture hidden.
  page->SetServicesButtonState(UI_ProfilePage::ServicesButtonState::Connect);
  EXPECT_TRUE(f.Find("Services")->active);
  EXPECT_FALSE(f.Find("Quit")->active);
}

TEST(ProfilePage, ADifficultyOutsideOneToThreeMarksNothing) {
  SceneFixture f;
  f.Open(kProfileScene);
  auto* page = f.Find("Page")->GetComponent<UI_ProfilePage>();
  // 0 and 4 lie directly outside the valid range and -1 covers negatives. The scene's Medium
  // marking must survive each of them.
  for (int bad : {0, 4, -1}) {
    page->ManageChosenDifficulty(bad);
    EXPECT_EQ(f.Find("Pick")->text->text, "Medium mode");
    EXPECT_EQ(f.Find("Medium")->image->sprite, "diff_box_selected");
  }
  // A valid choice on the same page shows that it does react: Easy takes the mark and Medium loses
  // it.
  page->OnClick_ChooseDifficulty(1);
  EXPECT_EQ(page->currentChosenDifficulty, 1);
  EXPECT_EQ(f.Find("Pick")->text->text, "Easy mode");
  EXPECT_EQ(f.Find("Easy")->image->sprite, "diff_box_selected");
  EXPECT_EQ(f.Find("Medium")->image->sprite, "diff_box_deselected");
}

// The boxes live in a list row that a rebuild replaces; the page must not keep the old one.
TEST(ProfilePage, DataBoxesAreFoundAgainAfterTheirRowIsReplaced) {
  SceneFixture f;
  f.Open(kProfileScene);
  auto* page = f.Find("Page")->GetComponent<UI_ProfilePage>();
  const Template* row = f.scene->FindTemplate("Row");
  GameObject* first = f.scene->Instantiate(row, f.Find("List"));
  page->LittleUIUpdate_UpperData();
  ASSERT_EQ(page->dataBoxObject, first);
  f.scene->Destroy(first);
  GameObject* second = f.scene->Instantiate(row, f.Find("List"));
  page->LittleUIUpdate_UpperData();  // the old row is still there until the frame ends
  EXPECT_EQ(page->dataBoxObject, second);
  // After this frame the destroyed row is gone, and the lookup must still give the second one.
  f.Frames(1);
  page->LittleUIUpdate_UpperData();
  EXPECT_EQ(page->dataBoxObject, second);
  // The object and its component are held in separate fields, so both have to move to the new row.
  EXPECT_EQ(page->currentDataBoxes, second->GetComponent<DataBoxes>());
}

}  // namespace
