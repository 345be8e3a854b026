/*
 * Pins the text formats of the stored records: a person as relationship, label and icon, a
 * notification id pair, and the task types built from them. Decoding is tested with well-formed,
 * short and foreign texts, including what each one logs, and encoding is tested by writing a value
 * and reading it back. The later tests cover how the task constructor uses these decoders and
 * which texts the user or the log gets to see.
 */
#include <gtest/gtest.h>

#include "model/ClassCollection.h"
#include "test_runtime.h"

using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;

namespace {

// One stored text with the person expected from it and the log output that decoding it should
// cause.
struct PersonCase {
  std::string raw;
  HugPerson relationship;
  std::string label;
  int32_t icon;
  std::string logPart;  // empty: the decode must log nothing
};

TEST(PersonCodec, DecodesEveryShapeOfStoredText) {
  // Parts are split at the bar. The relationship may be a name or a number, so "4" is Wife, while
  // an unknown name becomes None without a log line. "Dad|Bob" has no icon part and quietly gets
  // 0, but an icon part that is present and empty or not a number gives 0 with a warning.
  const PersonCase cases[] = {
      {"Mom|Anna|24", HugPerson::Mom, "Anna", 24, ""},
      {"Friend||3", HugPerson::Friend, "", 3, ""},
      {"Dad|Bob", HugPerson::Dad, "Bob", 0, ""},
      {"Wizard|X|1", HugPerson::None, "X", 1, ""},
      {"4|X|1", HugPerson::Wife, "X", 1, ""},
      {"mom|X|1", HugPerson::None, "X", 1, ""},  // names are case-sensitive
      {"Son|Tim|-2", HugPerson::Son, "Tim", -2, ""},
      {"", HugPerson::Mom, "", 0,
       "[info] Saved person data contains invalid string:, creating fake Person()"},
      {"none", HugPerson::Mom, "", 0,
       "[info] Saved person data contains invalid string:none, creating fake Person()"},
      // Texts the encoder never writes: decoded as far as they go, with a warning.
      {"Sister", HugPerson::Sister, "", 0, "[warn]"},
      {"Granny|Rose|abc", HugPerson::Granny, "Rose", 0, "[warn]"},
      {"Granny|Rose|", HugPerson::Granny, "Rose", 0, "[warn]"},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    const Person p = Person::ToPerson(c.raw);
    EXPECT_EQ(p.relationship, c.relationship) << c.raw;
    EXPECT_EQ(p.label, c.label) << c.raw;
    EXPECT_EQ(p.icon_id, c.icon) << c.raw;
    // Taking the log once per row empties it, so the lines checked belong to this text alone.
    const auto lines = rt.Logs();
    if (c.logPart.empty()) {
      EXPECT_TRUE(lines.empty()) << c.raw;
    } else {
      // An assertion and not an expectation, because the next line reads the first element and
      // must not run on an empty list.
      ASSERT_EQ(lines.size(), 1u) << c.raw;
      EXPECT_TRUE(lines[0].starts_with(c.logPart)) << c.raw << " -> " << lines[0];
      // Warnings about foreign data name the text so it can be found in the store.
      if (c.logPart == "[warn]") {
        EXPECT_TRUE(AnyLineHas(lines, c.raw)) << c.raw;
      }
    }
  }
}

TEST(PersonCodec, EncodesAndRoundTrips) {
  TestRuntime rt;
  EXPECT_EQ(Person(HugPerson::Mom, "Anna", 24).ToTaskString(), "Mom|Anna|24");
  // The empty label still gets both bars; otherwise the icon would slide into the label's place on
  // reading.
  EXPECT_EQ(Person(HugPerson::Friend, "", 3).ToTaskString(), "Friend||3");
  // A value without a name is written as its number and reads back as the same value.
  EXPECT_EQ(Person(static_cast<HugPerson>(42), "x", 0).ToTaskString(), "42|x|0");
  // Goes from text to person and back. The rows cover an empty label, a negative icon and a
  // relationship with no name.
  for (const char* raw : {"Mom|Anna|24", "Friend||3", "Daughter|Eve|-1", "42|x|0"})
    EXPECT_EQ(Person::ToPerson(raw).ToTaskString(), raw);
}

TEST(NotificationIdsCodec, DecodesPairsAndFallsBackWithoutSeparator) {
  struct Case {
    std::string raw, reminder, failed;
    bool warns;
  };
  // Without a bar the failure id becomes "-1". The single part is kept as the reminder id if it is
  // a number, as in "57", and becomes "-1" if it is not.
  const Case cases[] = {
      {"57|58", "57", "58", false}, {"-1|-1", "-1", "-1", false},
      {"|", "", "", false},  // two parts, held as texts like any other pair
      {"none", "-1", "-1", true},   {"", "-1", "-1", true},
      {"57", "57", "-1", true},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    const auto ids = NotificationIDS::ToNotificationIDS(c.raw);
    EXPECT_EQ(ids.simpleReminderID, c.reminder) << c.raw;
    EXPECT_EQ(ids.taskFailedID, c.failed) << c.raw;
    EXPECT_EQ(AnyLineHas(rt.Logs(), "[warn]"), c.warns) << c.raw;
  }
  EXPECT_EQ(NotificationIDS("57", "58").ToTaskIdString(), "57|58");
  EXPECT_EQ(NotificationIDS::ToNotificationIDS("-1|-1").ToTaskIdString(), "-1|-1");
}

TEST(TaskToDo, ConstructorDecodesPersonAndNotificationTexts) {
  TestRuntime rt;
  // The second and last texts are decoded inside the constructor, while the two times are kept as
  // plain text, so a time that makes no sense is not noticed here.
  const TaskToDo t(5, "Dad|Bob|7", "12/18/2024 10:00:00", "12/20/2024 23:59:00", "Morning", 1, 4,
                   "57|58");
  EXPECT_EQ(t.taskID, 5);
  EXPECT_EQ(t.hugPerson.relationship, HugPerson::Dad);
  EXPECT_EQ(t.hugPerson.label, "Bob");
  EXPECT_EQ(t.hugPerson.icon_id, 7);
  EXPECT_EQ(t.taskStartTime, "12/18/2024 10:00:00");
  EXPECT_EQ(t.taskExpirationTime, "12/20/2024 23:59:00");
  EXPECT_EQ(t.taskName, "Morning");
  EXPECT_EQ(t.currentProgress, 1);
  EXPECT_EQ(t.totalReqProgress, 4);
  EXPECT_EQ(t.taskNotifID.simpleReminderID, "57");
  EXPECT_EQ(t.taskNotifID.taskFailedID, "58");
}

TEST(TaskToDo, DisplayTexts) {
  TestRuntime rt;
  auto task = [](const std::string& name, const std::string& person) {
    return TaskToDo(1, person, "", "", name, 0, 1, "-1|-1");
  };
  // Both an empty text and the marker "none" count as having no name; the label checks below
  // follow the same rule and leave out the brackets.
  EXPECT_EQ(task("none", "Mom|Anna|1").GetProperName(), "Hug Task");
  EXPECT_EQ(task("", "Mom|Anna|1").GetProperName(), "Hug Task");
  EXPECT_EQ(task("Morning", "Mom|Anna|1").GetProperName(), "Morning");
  EXPECT_EQ(task("x", "Son|none|1").GetProperPersonToHugString(), "Son");
  EXPECT_EQ(task("x", "Son||1").GetProperPersonToHugString(), "Son");
  EXPECT_EQ(task("x", "Son|Tim|1").GetProperPersonToHugString(), "Son (Tim)");
}

TEST(TaskToDo, DebugTextKeepsItsLabelsAndHidesTheIds) {
  TestRuntime rt;
  const TaskToDo t(5, "Mom|Anna|24", "12/18/2024 10:00:00", "12/20/2024 23:59:00", "Morning", 2, 4,
                   "57|58");
  // Read this text by what stands after each label: the encoded person follows TaskName and the
  // task's name follows TaskProgressType. The notification ids 57 and 58 do not appear; a fixed
  // text takes their place.
  EXPECT_EQ(t.ToString(),
            "ID: 5 \n"
            "TaskName: Mom|Anna|24\n"
            "TaskStartTime: 12/18/2024 10:00:00\n"
            "TaskExpirationTime: 12/20/2024 23:59:00\n"
            "TaskProgressType: Morning\n"
            "CurrentProgress: 2\n"
            "TotalRequiredProgress: 4\n"
            "TaskNotificationID: ClassCollection+NotificationIDS");
}

TEST(ComplexTask, ComponentIdsFollowListOrder) {
  TestRuntime rt;
  auto sub = [](int32_t id) {
    return std::make_shared<TaskToDo>(id, "Mom||1", "", "", "", 0, 1, "-1|-1");
  };
  EXPECT_EQ(ComplexTask("CTask_00001", "", "", {}, "").GetComponenstIds(), "");
  EXPECT_EQ(ComplexTask("CTask_00001", "", "", {sub(7)}, "").GetComponenstIds(), "7");
  // The ids are neither rising nor falling, so sorting them in either direction would fail the
  // check below.
  ComplexTask c("CTask_04211", "s", "e", {sub(48213), sub(7719), sub(100022)}, "Weekend");
  EXPECT_EQ(c.GetComponenstIds(), "48213,7719,100022");
  EXPECT_EQ(c.taskName, "Weekend");
  EXPECT_EQ(c.taskStartTime, "s");
  EXPECT_EQ(c.taskExpirationTime, "e");
}

}  // namespace
