/*
 * Checks that a diff between two scene snapshots, applied to the older one, gives the newer one.
 * The tests change live scene objects, take the scene's text before and after, and let
 * test::ApplyDiff play the page that holds the old version. ListScene serves the fixed steps, the
 * limit of SceneHistory and the restart case, while RandomScene feeds a SceneTracker whose changes
 * are compared with diffs of whole texts.
 */
#include "app/scene_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/snapshot.h"
#include "page_diff.h"
#include "scene_fixture.h"

using namespace kinwell;
using nlohmann::json;

namespace {

const char* kList = R"({"objects": [{"name": "Canvas", "class": "canvas", "children": [
    {"name": "List", "class": "list", "layoutGroup": {"spacing": 4}}]}],
  "templates": {"Card": {"class": "card", "children": [
    {"name": "Name", "class": "title", "text": "Hug Mom"},
    {"name": "Count", "class": "count", "text": "0/5"}]}}})";

// The scene owns the cards and this vector merely points at them in creation order, which parts
// from the sibling order once an index changes. A step that destroys a card must also drop it from
// the vector before a later step indexes it.
struct ListScene : test::SceneFixture {
  std::vector<engine::GameObject*> cards;
  explicit ListScene(int n) {
    Open(kList);
    for (int i = 0; i < n; ++i) AddCard();
  }
  engine::GameObject* AddCard() {
    cards.push_back(scene->Instantiate(scene->FindTemplate("Card"), Find("List")));
    return cards.back();
  }
  std::string Snap() { return engine::SceneSnapshot(*scene); }
};

}  // namespace

TEST(SceneDiff, TheDiffTurnsTheOldSceneIntoTheNew) {
  ListScene s(6);
  const std::string before = s.Snap();
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"a text in any script",
       [&] { s.cards[1]->Find("Count")->SetText("1/5 — Мама 🤗"); }},
      {"a text that reads like the scene's own marks",
       [&] { s.cards[5]->Find("Name")->SetText(R"(a "}]},{\"id\":1 \ [{)"); }},
      {"a node hidden", [&] { s.cards[2]->SetActive(false); }},
      {"nodes added in the middle, newest first",
       [&] {
         // The second new card goes in ahead of the first, so a diff that took creation order for
         // sibling order would place them wrongly.
         s.AddCard()->SetSiblingIndex(3);
         s.AddCard()->SetSiblingIndex(1);
       }},
      {"a node gone",
       [&] {
         // Erasing shifts the indexes later steps use: with eight cards present, losing the first
         // makes cards[4] the sixth one created and cards[3] the fifth.
         s.scene->Destroy(s.cards[0]);
         s.cards.erase(s.cards.begin());
       }},
      {"an order change", [&] { s.cards[4]->SetAsFirstSibling(); }},
      {"a property dropped", [&] { s.cards[3]->Find("Name")->text.reset(); }},
      {"a rebuilt list",
       [&] {
         // Seven removals and three additions fall into one frame, so a single diff has to carry
         // both.
         for (auto* c : s.cards) s.scene->Destroy(c);
         s.cards.clear();
         for (int i = 0; i < 3; ++i) s.AddCard();
       }},
  };
  std::string last = before;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Destroy marks a node and the frame takes it out, so the snapshot has to come after the
    // frame.
    s.Frames(1);
    const std::string now = s.Snap();
    json held = json::parse(last);
    const json diff = app::SceneDiff(app::Flatten(last), app::Flatten(now));
    EXPECT_FALSE(app::DiffIsEmpty(diff));
    test::ApplyDiff(held, diff);
    // Parsed values are compared, so key order within an object does not matter while the order of
    // children does.
    EXPECT_EQ(held, json::parse(now));
    last = now;
  }
  EXPECT_TRUE(app::DiffIsEmpty(app::SceneDiff(app::Flatten(last), app::Flatten(last))));
}

TEST(SceneDiff, AHugAtElevenHundredCardsIsASmallUpdate) {
  ListScene s(1100);
  // The limit is four times one snapshot. "0/5" and "1/5" are equally long, so versions 1 to 5
  // come to five such lengths, and version 1 gets no diff at the end.
  app::SceneHistory history(4 * s.Snap().size());
  history.Add(1, s.Snap());
  // No frame runs between the two snapshots, so this text is the one difference and "changed"
  // holds a single entry.
  s.cards[700]->Find("Count")->SetText("1/5");
  history.Add(2, s.Snap());
  const auto diff = history.DiffFrom(1);
  ASSERT_TRUE(diff);
  EXPECT_EQ((*diff)["version"], 2);
  EXPECT_EQ((*diff)["changed"].size(), 1u);
  EXPECT_LE(diff->dump().size(), 2048u) << diff->dump();
  EXPECT_GT(s.Snap().size(), 100000u);  // the whole scene is far bigger
  // Asking from the newest version gives an empty diff, as distinct from the null result that
  // stands for sending the whole scene.
  EXPECT_TRUE(app::DiffIsEmpty(*history.DiffFrom(2)));
  // A version no longer held (or never sent) gets the whole scene.
  for (uint64_t v = 3; v <= 5; ++v) history.Add(v, s.Snap());
  EXPECT_FALSE(history.DiffFrom(1));
  EXPECT_FALSE(history.DiffFrom(99));
  // A text that is not a snapshot, or a node without its id: the whole scene instead.
  for (const char* bad :
       {R"({"roots":[{"name":"x"}]})", R"({"roots":[)", "{\"roots\":[{\"id\":1}]} x"}) {
    history.Add(10, s.Snap());
    history.Add(11, bad);
    EXPECT_FALSE(history.DiffFrom(10)) << bad;
  }
}

namespace {

// The card's valueText and label name other nodes in braces: Count and Name are its children,
// Title stands outside it, and Change() edits the texts of all three.
const char* kTwoLists = R"({"objects": [{"name": "Canvas", "class": "canvas", "children": [
    {"name": "Title", "class": "title", "text": "Today"},
    {"name": "List", "class": "list", "layoutGroup": {"spacing": 4}},
    {"name": "Done", "class": "list"}]}],
  "templates": {"Card": {"class": "card", "valueText": "{Count} hugs", "label": "{Title}, {Name}", "children": [
    {"name": "Name", "class": "title", "text": "Hug Mom"},
    {"name": "Count", "class": "count", "text": "0/5"},
    {"name": "Bar", "class": "bar", "image": {"sprite": "bar", "fill": 0.5}}]}}})";

// Random changes of the kinds controllers make, a few a frame, on two lists of cards.
struct RandomScene : test::SceneFixture {
  // The fixed seed repeats the same run with a given standard library. An added or removed Pick()
  // call alters everything picked after it.
  std::mt19937 rng{20261224};
  engine::GameObject* lists[2];
  RandomScene() {
    Open(kTwoLists);
    lists[0] = Find("List");
    lists[1] = Find("Done");
    for (int i = 0; i < 12; ++i) Add();
  }
  // Gives 0 to n - 1, both included. n must be at least 1, as the distribution is undefined for a
  // range of 0 to -1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  engine::GameObject* Add() {
    return scene->Instantiate(scene->FindTemplate("Card"), lists[Pick(2)]);
  }
  // A card not marked for destruction, or null when there is none.
  engine::GameObject* AnyCard() {
    // Several changes can share a frame, and a destroyed card stays among its parent's children
    // until that frame runs, so marked ones are skipped here.
    std::vector<engine::GameObject*> all;
    for (auto* l : lists)
      for (auto& c : l->children)
        if (!c->markedForDestroy) all.push_back(c.get());
    return all.empty() ? nullptr : all[Pick(static_cast<int>(all.size()))];
  }
  void Change() {
    static const char* texts[] = {"1/5", "Мама 🤗", R"(a "}]},{\"id\":1 \ [{)",
                                  "",    "3/5\nnext",     "👨‍👩‍👧"};
    engine::GameObject* card = AnyCard();
    if (!card) {
      Add();
      return;
    }
    // The Card template has three children and no change removes one, so Pick(3) stays in range.
    engine::GameObject* part = card->children[Pick(3)].get();
    // Pick(12) gives 0 to 11, so the default branch stands for 11 alone.
    switch (Pick(12)) {
      case 0:
        part->SetText(texts[Pick(6)]);
        break;
      case 1:
        part->SetActive(!part->active);
        break;
      case 2:
        card->SetActive(!card->active);
        break;
      case 3:
        Add()->SetSiblingIndex(Pick(8));
        break;
      case 4:
        scene->Destroy(card);
        break;
      case 5:
        card->SetSiblingIndex(Pick(8));
        break;
      case 6:
        card->alpha = Pick(3) * 0.5f;
        part->scale = {1, Pick(2) * 1.f};
        break;
      case 7:
        part->position = {static_cast<float>(Pick(40)), 0};
        part->SetFill(Pick(5) / 4.f);
        break;
      case 8:
        // Leaves the node with no text at all, which is a different state from the empty string
        // among the texts above.
        part->text.reset();
        break;
      case 9: {  // moved to the other list
        auto& from = card->parent->children;
        auto it = std::find_if(from.begin(), from.end(), [&](auto& c) { return c.get() == card; });
        // The card is moved out before its slot is erased; erasing a slot that still owned it
        // would delete the card.
        std::unique_ptr<engine::GameObject> held = std::move(*it);
        from.erase(it);
        // Only the vector was touched so far, so parent still names the old list and the test
        // picks the other one.
        lists[card->parent == lists[0] ? 1 : 0]->AddChild(std::move(held));
        break;
      }
      case 10:
        Find("Title")->SetText(texts[Pick(6)]);
        break;
      default:
        card->cssClass = Pick(2) ? "card" : "card done";
        break;
    }
  }
};

}  // namespace

// The tracker's updates, as diffs, are the diffs of the whole texts, and what a page holding
// any kept version builds from them is the scene now.
TEST(SceneTracker, UpdatesOverManyRandomFramesMatchWholeSnapshots) {
  RandomScene s;
  engine::SceneTracker tracker;
  app::SceneHistory history;
  std::vector<std::string> texts;  // by version - 1
  std::string last = engine::SceneSnapshot(*s.scene);
  tracker.Update(s.scene.get());
  ASSERT_EQ(tracker.Snapshot(), last);
  texts.push_back(last);
  // As the server keeps it: steps only, no texts.
  history.Add(1, std::nullopt);
  int stepwise = 0;
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    const int changes = s.Pick(4);  // none at times
    for (int i = 0; i < changes; ++i) s.Change();
    s.Frames(1);
    const std::string now = engine::SceneSnapshot(*s.scene);
    const auto& ch = tracker.Update(s.scene.get());
    ASSERT_EQ(tracker.Snapshot(), now);
    ASSERT_EQ(app::DiffOfChanges(ch), app::SceneDiff(app::Flatten(last), app::Flatten(now)));
    ASSERT_EQ(ch.Empty(), now == last);
    // A frame without changes takes no version number, and last already equals now. This keeps
    // texts.size() equal to the newest version.
    if (ch.Empty()) continue;
    texts.push_back(now);
    history.Add(texts.size(), std::nullopt, ch);
    // A page a few versions behind.
    const uint64_t from = texts.size() - s.Pick(std::min<int>(6, static_cast<int>(texts.size())));
    // Pick() gives at most 5 here: with 20 versions "from" is 15 to 20, with 2 it is 1 or 2, and
    // it cannot reach 0. When it is the newest version, the diff must change nothing.
    const auto diff = history.DiffFrom(from);
    ASSERT_TRUE(diff);
    ASSERT_EQ(history.Since(from).DiffFrom(from), diff);  // what the server copies to answer
    stepwise += diff->contains("steps");
    json held = json::parse(texts[from - 1]);
    test::ApplyDiff(held, *diff);
    ASSERT_EQ(held, json::parse(now)) << "from " << from << " to " << texts.size();
    last = now;
  }
  EXPECT_GT(stepwise, 10);  // pages behind adds and removes were served step by step
}

// A tracker reads the scene anew after a restart and after the scene is gone.
TEST(SceneTracker, ANewSceneOrNoneIsReadWhole) {
  engine::SceneTracker tracker;
  EXPECT_TRUE(tracker.Update(nullptr).Empty());
  EXPECT_EQ(tracker.Snapshot(), R"({"roots":[]})");
  auto first = std::make_unique<ListScene>(3);
  tracker.Update(first->scene.get());
  const auto& gone = tracker.Update(nullptr);
  // The scene has one root, Canvas, with the list and three cards below it. The removal names that
  // root once and not its descendants.
  EXPECT_EQ(gone.removed.size(), 1u);
  EXPECT_EQ(tracker.Snapshot(), R"({"roots":[]})");
  // The tracker was given null before this, so it is no longer following the scene that is
  // destroyed here.
  first.reset();
  ListScene second(2);
  const auto& ch = tracker.Update(second.scene.get());
  ASSERT_EQ(ch.added.size(), 1u);
  EXPECT_EQ(tracker.Snapshot(), second.Snap());
}
