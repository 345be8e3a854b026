/*
 * Checks the engine's text helpers first on fixed tables and then on random bytes. The tables give
 * exact results for counting and cutting by user-perceived character, repairing UTF-8, trimming,
 * and cleaning with a logged warning. The last test has no expected text to compare with, so it
 * checks properties instead: output is valid UTF-8, stays within its limit and can be written as
 * JSON. It also sends the same random strings through the input field, the node's text setter and
 * the stored record codecs.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "model/ClassCollection.h"
#include "test_runtime.h"

using namespace kinwell::engine;

namespace {

// Three four-byte emoji joined by two three-byte zero-width joiners: 18 bytes and five code
// points, but one character to the reader.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
// Two regional indicators make one flag, so two flags in a row are four code points that must pair
// up from the left.
const std::string kFlag = "\xF0\x9F\x87\xB5\xF0\x9F\x87\xB1";                    // 🇵🇱
const std::string kHeart = "\xF0\x9F\x92\x95";                                   // 💕
const std::string kEAcute = "e\xCC\x81";                                         // e + U+0301

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// What a person counts as one character is one; a cut at the limit never splits one.
TEST(Text, CountsAndCutsUserPerceivedCharacters) {
  struct Case {
    const char* what;
    std::string text;
    size_t count;
    size_t limit;
    std::string cut;
  };
  // 31 letters take 62 bytes, so a limit of 32 counted in bytes would wrongly cut this text.
  const std::string hebrew31 = Repeat("\xD7\xA9", 31);  // ש × 31
  // The count is of the whole text, whatever the limit. In the single emoji row, seven characters
  // of "Babcia " and five hearts make 12, and a limit of 11 leaves four hearts.
  const std::vector<Case> cases = {
      {"ASCII", "Anna", 4, 3, "Ann"},
      {"accents", "Zo\xC3\xAB", 3, 3, "Zo\xC3\xAB"},
      {"combining marks", Repeat(kEAcute, 3), 3, 2, Repeat(kEAcute, 2)},
      {"Hebrew at 31 of 32", hebrew31, 31, 32, hebrew31},
      {"Hebrew past the limit", hebrew31 + "\xD7\xA9\xD7\xA9", 33, 32, hebrew31 + "\xD7\xA9"},
      {"Arabic", "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9", 4, 2, "\xD8\xB3\xD8\xA7"},
      {"CJK", "\xE5\xA5\xB6\xE5\xA5\xB6", 2, 1, "\xE5\xA5\xB6"},
      {"single emoji", "Babcia " + Repeat(kHeart, 5), 12, 11, "Babcia " + Repeat(kHeart, 4)},
      {"ZWJ families", Repeat(kFamily, 3), 3, 2, Repeat(kFamily, 2)},
      {"flags", Repeat(kFlag, 2), 2, 1, kFlag},
      {"at the limit", Repeat("a", 24), 24, 24, Repeat("a", 24)},
      {"no limit left", "abc", 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GraphemeCount(c.text), c.count);
    const std::string cut = TruncateGraphemes(c.text, c.limit);
    EXPECT_EQ(cut, c.cut);
    EXPECT_TRUE(IsValidUtf8(cut));
  }
}

TEST(Text, RepairsBrokenBytesWithOneReplacementEach) {
  const std::string r(kReplacementChar);
  struct Case {
    const char* what;
    std::string in, out;
  };
  // A sequence cut short gets one replacement for all its bytes, while bytes that can't begin or
  // continue a sequence get one each: ED may not be followed by A0, so the surrogate gives three.
  // The last literal is split because A is a hex digit and would join the \x82 escape.
  for (const auto& c : std::vector<Case>{
           {"valid stays", "Anna " + kHeart, "Anna " + kHeart},
           {"emoji cut after 3 bytes", "a\xF0\x9F\x92", "a" + r},
           {"lone continuation", "\x80x", r + "x"},
           {"overlong", "\xC0\xAF", r + r},
           {"surrogate", "\xED\xA0\x80", r + r + r},
           {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
           {"cut sequence then ASCII",
            "\xE2\x82"
            "A",
            r + "A"},
       }) {
    SCOPED_TRACE(c.what);
    // Text is valid exactly when repair leaves it unchanged, so the table needs no separate flag.
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
    EXPECT_EQ(RepairUtf8(c.in), c.out);
  }
}

TEST(Text, TrimsSpacesOfEveryKind) {
  EXPECT_EQ(TrimSpaces("  Anna \t"), "Anna");
  EXPECT_EQ(TrimSpaces("\xC2\xA0\xE3\x80\x80 Zo\xC3\xAB  Li \xE2\x80\x83"),
            "Zo\xC3\xAB  Li");  // nbsp, ideographic, em
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(TrimSpaces(""), "");
  EXPECT_EQ(TrimSpaces(" " + kFamily + " "), kFamily);
}

TEST(Text, CleanTextWarnsNamingItsSource) {
  kinwell::test::TestRuntime rt;
  EXPECT_EQ(CleanText("ok", "the page"), "ok");
  // Checked before the broken text goes in, so the single entry expected below can only come from
  // that second call.
  EXPECT_TRUE(rt.Logs().empty());
  EXPECT_EQ(CleanText("a\xFF", "the page"), "a" + std::string(kReplacementChar));
  const auto logs = rt.Logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("the page"), std::string::npos) << logs[0];
}

// Random bytes into every text codec and text setter: nothing crashes, nothing invalid
// comes out, and every JSON writer takes what comes back.
TEST(Text, RandomBytesThroughCodecsAndSettersNeverCrashOrLeakBrokenText) {
  kinwell::test::TestRuntime rt;
  // The fixed seed repeats the same strings on every run, so a failure can be reproduced.
  std::mt19937 rng(20261224);
  const std::vector<std::string> pieces = {kFamily, kFlag, kHeart,     kEAcute,        "|",
                                           ",",     " ",   "\xD7\xA9", "\xE5\xA5\xB6", "\xC2\xA0"};
  InputPart input;
  input.characterLimit = 24;
  GameObject node("fuzzed");
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) {
      // About one step in three adds a whole piece and the rest add a raw byte, which puts valid
      // clusters right beside broken ones.
      if (rng() % 3 == 0) {
        s += pieces[rng() % pieces.size()];
      } else {
        s += static_cast<char>(rng() % 256);
      }
    }
    const std::string repaired = RepairUtf8(s);
    ASSERT_TRUE(IsValidUtf8(repaired));
    // Repairing twice must change nothing more.
    ASSERT_EQ(RepairUtf8(repaired), repaired);
    const size_t limit = rng() % 30;
    // The cut gets the unrepaired string, and the limit runs from 0 to 29, so an empty result is
    // required at times.
    const std::string cut = TruncateGraphemes(s, limit);
    ASSERT_TRUE(IsValidUtf8(cut));
    ASSERT_LE(GraphemeCount(cut), limit);
    ASSERT_TRUE(IsValidUtf8(TrimSpaces(s)));

    input.SetTextWithoutNotify(s);
    ASSERT_TRUE(IsValidUtf8(input.text));
    ASSERT_LE(GraphemeCount(input.text), 24u);
    node.SetText(s);
    // The raw string goes in unrepaired, so DumpJson itself has to cope with invalid UTF-8, on
    // which the JSON library's dump throws by default.
    ASSERT_NO_THROW(DumpJson(nlohmann::json{{"text", node.text->text}, {"raw", s}}));

    ASSERT_TRUE(IsValidUtf8(node.text->text));
    // The stored record codecs read anything without throwing, and what they write back
    // goes through every JSON writer.
    Person p;
    ASSERT_NO_THROW(p = Person::ToPerson(s));
    ASSERT_NO_THROW(DumpJson(nlohmann::json(p.ToTaskString())));
    ASSERT_NO_THROW(NotificationIDS::ToNotificationIDS(s));
    ASSERT_NO_THROW(TaskToDo(1, s, s, s, s, 0, 1, s).ToString());
  }
  rt.Logs();
}
