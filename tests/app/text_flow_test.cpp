// Labels and task names in any script, typed into the input fields, through the store, the
// task card, the reminder's text and a relaunch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/headless_app.h"
#include "engine/input.h"
#include "engine/text.h"
#include "ui/IconChoiceManager.h"
#include "ui/TaskListViewItem.h"

namespace fs = std::filesystem;
using kinwell::app::Session;
using kinwell::engine::GraphemeCount;
using kinwell::engine::IsValidUtf8;

using namespace kinwell::test;

namespace {

// Types `text` into the field as the page would: the bytes reach the field unchanged.
void TypeInto(Session& s, kinwell::engine::GameObject* field, const std::string& text) {
  // ASSERT_NE returns from this helper alone; the caller goes on after the failure, with nothing
  // typed.
  ASSERT_NE(field, nullptr);
  kinwell::engine::UserInput in(kinwell::engine::InputKind::Type);
  in.text = text;
  s.Act("type", [&] { EXPECT_EQ(kinwell::engine::ApplyInput(*field, in).error(), ""); });
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One visible character made of five code points in 18 bytes, so a cut by bytes or code points
// could split it.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string kHeart = "\xF0\x9F\x92\x95";
const std::string kShin = "\xD7\xA9";
const std::string kFffd(kinwell::engine::kReplacementChar);

// The want pair differs from the typed one where text is repaired, blank or cut.
struct Case {
  const char* what;
  std::string label, name;          // as typed
  std::string wantLabel, wantName;  // as stored and shown ("" name: the default one)
};

}  // namespace

TEST(TextFlow, LabelsAndNamesInAnyScriptSurviveStoreCardReminderAndRelaunch) {
  // Limits count visible characters: 25 families are cut to 24, which still take 432 bytes, and 33
  // letters to 32. The two bad bytes after Ann give two replacement characters, while the
  // unfinished emoji after Tea gives one. C2 A0 is a no-break space and counts as blank. The Rene
  // literals are split because the hex escape would otherwise take the following e as another
  // digit.
  const std::vector<Case> cases = {
      {"ASCII", "Anna", "Tea time", "Anna", "Tea time"},
      {"accents", "Zo\xC3\xAB \xC5\x81ucja", "Caf\xC3\xA9", "Zo\xC3\xAB \xC5\x81ucja",
       "Caf\xC3\xA9"},
      {"combining marks",
       "Rene\xCC\x81"
       "e",
       "A\xCC\x8A",
       "Rene\xCC\x81"
       "e",
       "A\xCC\x8A"},
      {"Hebrew, 31 letters of 32", "\xD7\xA9\xD7\xA8\xD7\x94", Repeat(kShin, 31),
       "\xD7\xA9\xD7\xA8\xD7\x94", Repeat(kShin, 31)},
      {"Arabic", "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9", "\xD8\xB9\xD9\x86\xD8\xA7\xD9\x82",
       "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9", "\xD8\xB9\xD9\x86\xD8\xA7\xD9\x82"},
      {"CJK", "\xE5\xA5\xB6\xE5\xA5\xB6", "\xE6\x8B\xA5\xE6\x8A\xB1", "\xE5\xA5\xB6\xE5\xA5\xB6",
       "\xE6\x8B\xA5\xE6\x8A\xB1"},
      {"single emoji, 27 bytes in 24 characters", "Babcia " + Repeat(kHeart, 5), kHeart,
       "Babcia " + Repeat(kHeart, 5), kHeart},
      {"ZWJ families", Repeat(kFamily, 3), kFamily + " hugs", Repeat(kFamily, 3),
       kFamily + " hugs"},
      {"flags", "\xF0\x9F\x87\xB5\xF0\x9F\x87\xB1", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xA6 trip",
       "\xF0\x9F\x87\xB5\xF0\x9F\x87\xB1", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xA6 trip"},
      {"invalid bytes", "Ann\xFF\xC3", "Tea\xF0\x9F\x92", "Ann" + kFffd + kFffd, "Tea" + kFffd},
      {"spaces only", "   ", " \xC2\xA0 ", "", ""},
      {"exactly at the limits", Repeat("a", 24), Repeat(kHeart, 32), Repeat("a", 24),
       Repeat(kHeart, 32)},
      {"past the limits", Repeat(kFamily, 25), Repeat(kShin, 33), Repeat(kFamily, 24),
       Repeat(kShin, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case keeps the new task at key prefix 1- and card #0.
    kinwell::test::HeadlessDir dir;
    Session s(kinwell::test::HeadlessOptions(dir));
    RunLines(s,
             "launch\n"
             "call UI_Manager.OnClick_OpenCreateTaskPanel\n"
             "advance 0.5\n"
             "tap UI_HugPersonItem#8.cardButton\n"
             "tap UI_HugPersonItem#8.ChooseAvatarButton\n"
             "advance 0.5\n");
    TypeInto(s, Controller<IconChoiceManager>(s, "IconChoiceManager")->personNameLabelInputField,
             c.label);
    RunLines(s,
             "call IconChoiceManager.OnClick_ConfirmSelectedElement\n"
             "advance 0.5\n"
             "call UI_CreateTask.OnClick_EditTaskName\n"
             "advance 0.5\n");
    TypeInto(s, Controller<UI_NameTask>(s, "UI_NameTask")->taskNameInputField, c.name);
    // The later checks need the task, so unexpected output ends the whole test here, not just this
    // case.
    const std::string created = RunLines(s,
                                         "call UI_NameTask.OnClick_SubmitSelectedName\n"
                                         "advance 0.5\n"
                                         "call UI_CreateTask.OnClick_CreateTask\n")
                                    .out;
    ASSERT_EQ(created, "");

    // The store.
    EXPECT_EQ(s.Prefs().GetString("HugPersonLastLabel-Friend", "?"), c.wantLabel);
    // The value has the form Friend|Anna|last; cutting at the final bar leaves Friend|Anna, so the
    // last part is not compared. A missing key gives an empty string and fails.
    const std::string person = s.Prefs().GetString("1-hugPersonRaw", "");
    EXPECT_EQ(person.substr(0, person.rfind('|')), "Friend|" + c.wantLabel);
    // The "?" fallback, also used for the label above, tells a missing key from a stored empty
    // string, which the blank case expects.
    EXPECT_EQ(s.Prefs().GetString("1-taskName", "?"), c.wantName);

    // The card, now and after a relaunch.
    auto card = [&] {
      // Looked up afresh on each call, so the check after the relaunch does not rely on a pointer
      // from before it.
      auto* item = Controller<TaskListViewItem>(s, "TaskListViewItem#0");
      EXPECT_NE(item, nullptr);
      if (!item) return;
      EXPECT_EQ(item->txtPersonNameLabel->GetText(), c.wantLabel);
      if (c.wantName.empty()) {
        EXPECT_FALSE(item->customTaskName->active);
        EXPECT_TRUE(item->defaultTaskName->active);
      } else {
        EXPECT_EQ(item->customTaskName->GetText(), c.wantName);
      }
    };
    card();

    // The reminder: in the scheduler's listing (read from its file), whole and valid.
    const std::string listed = RunLines(s, "notifications\n").out;
    EXPECT_TRUE(IsValidUtf8(listed));
    // The closing quote is part of the search, so a label followed by extra characters does not
    // match.
    EXPECT_NE(listed.find("It's time to hug your Friend, " + c.wantLabel + "\""), std::string::npos)
        << listed;

    const std::string again = RunLines(s, "quit\nlaunch\n").out;
    EXPECT_EQ(again, "");
    card();
    // Checks the table's expectations, not the app: the wanted texts must themselves fit 24 and 32
    // visible characters.
    EXPECT_LE(GraphemeCount(c.wantLabel), 24u);
    EXPECT_LE(GraphemeCount(c.wantName), 32u);
  }
}

// Data an earlier version stored with a label cut inside an emoji: every launch works, the
// label is shown and sent repaired, and a restart after a task works too.
TEST(TextFlow, BrokenStoredLabelNoLongerStopsLaunchesOrTasks) {
  HeadlessDir dir;
  {
    // This first run creates the store and its prefs table, and its scope ends before the direct
    // insert.
    Session s(HeadlessOptions(dir));
    RunLines(s, "launch\nquit\n");
  }
  // Written by SQL because the input field would repair the text. The cast keeps the bytes as they
  // are: Babcia, a space, two whole hearts and the first three bytes of a third.
  ASSERT_EQ(Exec(OpenStoreAside(dir),
                 "INSERT OR REPLACE INTO prefs VALUES('HugPersonLastLabel-Friend', 2, "
                 "CAST(X'42616263696120F09F9295F09F9295F09F92' AS TEXT))"),
            SQLITE_OK);

  Session s(HeadlessOptions(dir));
  const ScriptRun run = RunLines(s,
                                 "launch\n"
                                 "call UI_Manager.OnClick_OpenCreateTaskPanel\n"
                                 "advance 0.5\n"
                                 "tap UI_HugPersonItem#8.cardButton\n"
                                 "call UI_CreateTask.OnClick_CreateTask\n"
                                 "advance 0.5\n"
                                 "quit\nlaunch\n");
  EXPECT_EQ(run.status, 0) << run.out;
  // The three leftover bytes become one replacement character, not three.
  const std::string label = "Babcia " + kHeart + kHeart + kFffd;
  EXPECT_EQ(Controller<TaskListViewItem>(s, "TaskListViewItem#0")->txtPersonNameLabel->GetText(),
            label);
  // No label was typed in this run, so the repaired text comes from the stored one.
  EXPECT_NE(RunLines(s, "notifications\n").out.find("Friend, " + label + "\""), std::string::npos);
}
