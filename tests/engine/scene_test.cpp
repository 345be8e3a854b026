#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/input.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "engine/widgets.h"
#include "scene_fixture.h"

using namespace kinwell::engine;

// A controller for the tests: a reference, a template, actions that record what happened.
class Probe : public Component {
  KINWELL_COMPONENT(Probe)
 public:
  Ref<GameObject> label;
  const Template* item = nullptr;
  std::vector<std::string> calls;
  static inline int destroyed = 0;
  void Awake() override { calls.push_back("awake"); }
  void Start() override { calls.push_back("start"); }
  void OnDestroy() override { ++destroyed; }
  void Hit() { calls.push_back("hit"); }
  void Say(std::string word) { calls.push_back("say " + word); }
  void Amount(float v) { calls.push_back("amount " + FloatText(v, true)); }
  void Switched(bool on) { calls.push_back(on ? "on" : "off"); }
  void DestroySelf() { ActiveScene()->Destroy(gameObject); }
};
KINWELL_CLASS_TABLE(Probe, .Ref("label", &Probe::label)
                               .Ref("item", &Probe::item)
                               .Action("Hit", &Probe::Hit)
                               .Action("Say", &Probe::Say)
                               .Action("Amount", &Probe::Amount)
                               .Action("Switched", &Probe::Switched)
                               .Action("DestroySelf", &Probe::DestroySelf))

namespace {

KINWELL_DECLARE_CLASS_TABLE(EarlyMaker)

// A scene fixture that also knows this file's controllers.
struct SceneFixture : kinwell::test::SceneFixture {
  SceneFixture() {
    KinwellClassTable_Probe(ClassRegistry::Get());
    KinwellClassTable_EarlyMaker(ClassRegistry::Get());
  }
};

const char* kScene = R"({
  "objects": [
    {"name": "Root", "class": "screen", "rect": "stretch",
     "components": [{"class": "Probe", "refs": {"label": "Title", "item": "Card"}}],
     "children": [
      {"name": "Title", "text": "Hello"},
      {"name": "List", "layoutGroup": {"spacing": 10}},
      {"name": "Go", "label": "Go", "button": {"onClick": ["Root.Hit", {"call": "Root.Say", "args": ["hi"]}]}},
      {"name": "Amount", "label": "Amount", "slider": {"min": 0, "max": 10, "wholeNumbers": true, "onChange": "Root.Amount"}},
      {"name": "Switch", "label": "{Title}", "toggle": {"onChange": "Root.Switched"}},
      {"name": "Field", "label": "Field", "input": {"characterLimit": 5, "onChange": "Root.Say"}}
    ]}
  ],
  "templates": {
    "Card": {"class": "card", "components": [{"class": "Probe", "refs": {"label": "CardText"}}],
             "children": [{"name": "CardText", "text": "card"},
                          {"name": "CardButton", "label": "Hit", "button": {"onClick": "Card.Hit"}},
                          {"name": "CardClose", "label": "Close", "button": {"onClick": "Card.DestroySelf"}}]}
  }
})";

TEST(Scene, TemplatesAreCopiedAsLastChildWithTheirOwnBindings) {
  SceneFixture f;
  f.Open(kScene);
  auto* root = f.Find("Root")->GetComponent<Probe>();
  ASSERT_NE(root->item, nullptr);
  EXPECT_EQ(root->label, f.Find("Title"));
  GameObject* list = f.Find("List");
  GameObject* a = f.scene->Instantiate(root->item, list);
  GameObject* b = f.scene->Instantiate(root->item, list);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(list->children.size(), 2u);
  EXPECT_EQ(list->children.back().get(), b);
  auto* pa = a->GetComponent<Probe>();
  auto* pb = b->GetComponent<Probe>();
  // Creation handlers run at once, first-frame handlers before the next frame.
  EXPECT_EQ(pa->calls, std::vector<std::string>{"awake"});
  f.Frames(1);
  EXPECT_EQ(pa->calls, (std::vector<std::string>{"awake", "start"}));
  // Each copy's names resolve inside itself first.
  EXPECT_EQ(pa->label, a->Find("CardText"));
  EXPECT_EQ(pb->label, b->Find("CardText"));
  EXPECT_EQ(ApplyInput(*b->Find("CardButton"), UserInput(InputKind::Tap)).error(), "");
  EXPECT_EQ(pb->calls.back(), "hit");
  EXPECT_EQ(pa->calls.back(), "start");
  b->SetAsFirstSibling();
  EXPECT_EQ(list->children.front().get(), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  EXPECT_EQ(a->Find("CardText")->GetComponentInParent<Probe>(), pa);
}

// A controller that makes a copy while the layout's objects are being created.
class EarlyMaker : public Component {
  KINWELL_COMPONENT(EarlyMaker)
 public:
  const Template* item = nullptr;
  bool laterWokeEarly = false;
  void Awake() override {
    ActiveScene()->Instantiate(item, gameObject);
    laterWokeEarly = ActiveScene()->FindObject("Later")->GetComponent<Probe>()->awoken;
  }
};
KINWELL_CLASS_TABLE(EarlyMaker, .Ref("item", &EarlyMaker::item))

TEST(Scene, ACopyMadeDuringCreationWakesOnlyItself) {
  SceneFixture f;
  f.Build(R"({"objects": [
      {"name": "Maker", "components": [{"class": "EarlyMaker", "refs": {"item": "Card"}}]},
      {"name": "Later", "components": [{"class": "Probe"}]}],
    "templates": {"Card": {"components": [{"class": "Probe"}]}}})");
  auto* later = f.Find("Later")->GetComponent<Probe>();
  f.scene->AwakeAll();
  // The later object woke once, in its own turn.
  EXPECT_FALSE(f.Find("Maker")->GetComponent<EarlyMaker>()->laterWokeEarly);
  EXPECT_EQ(later->calls, std::vector<std::string>{"awake"});
  EXPECT_EQ(f.Find("Maker")->children.at(0)->GetComponent<Probe>()->calls,
            std::vector<std::string>{"awake"});
}

TEST(Scene, DestructionWaitsForTheEndOfTheFrame) {
  SceneFixture f;
  f.Open(kScene);
  auto* root = f.Find("Root")->GetComponent<Probe>();
  GameObject* card = f.scene->Instantiate(root->item, f.Find("List"));
  f.Frames(1);
  Probe::destroyed = 0;
  // Tapped from inside a frame: the card is still there for the rest of that frame.
  bool seenDuring = false;
  f.t.loop.Post([&] {
    (void)ApplyInput(*card->Find("CardClose"), UserInput(InputKind::Tap));
    seenDuring = f.Find("List")->children.size() == 1 && card->markedForDestroy;
  });
  f.Frames(1);
  EXPECT_TRUE(seenDuring);
  EXPECT_TRUE(f.Find("List")->children.empty());
  EXPECT_EQ(Probe::destroyed, 1);
}

// A reference kept into a list that is rebuilt: null from the moment the row is destroyed
// (still in the scene until the frame ends) and after it is freed, never a dangling pointer;
// a tap bound to the gone controller does nothing.
TEST(Scene, ReferencesReadNullOnceTheirTargetIsDestroyed) {
  SceneFixture f;
  f.Open(kScene);
  auto* root = f.Find("Root")->GetComponent<Probe>();
  GameObject* card = f.scene->Instantiate(root->item, f.Find("List"));
  Ref<GameObject> node = card->Find("CardText");
  Ref<Probe> probe = card->GetComponent<Probe>();
  Ref<GameObject> copy = node;
  f.Frames(1);
  ASSERT_EQ(node.get(), card->Find("CardText"));
  ASSERT_NE(probe.get(), nullptr);
  const Event onClick = card->Find("CardButton")->button->onClick;
  f.scene->Destroy(card);
  EXPECT_EQ(node.get(), nullptr);
  EXPECT_EQ(probe.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  f.Frames(1);
  EXPECT_TRUE(f.Find("List")->children.empty());
  EXPECT_EQ(node.get(), nullptr);
  EXPECT_EQ(probe.get(), nullptr);
  Raise(onClick);  // would call into freed memory with a raw pointer
  node = f.Find("Title");
  EXPECT_EQ(node->GetText(), "Hello");
}

TEST(Scene, WidgetEventsPassTheirValueAndSilentSetsRaiseNothing) {
  SceneFixture f;
  f.Open(kScene);
  auto* root = f.Find("Root")->GetComponent<Probe>();
  root->calls.clear();
  EXPECT_EQ(ApplyInput(*f.Find("Go"), UserInput(InputKind::Tap)).error(), "");
  UserInput slide(InputKind::Slide);
  slide.value = 7.4;  // whole numbers: 7
  EXPECT_EQ(ApplyInput(*f.Find("Amount"), slide).error(), "");
  UserInput on(InputKind::Toggle);
  on.on = true;
  EXPECT_EQ(ApplyInput(*f.Find("Switch"), on).error(), "");
  UserInput typed(InputKind::Type);
  typed.text = "grandmother";  // cut at the field's limit
  EXPECT_EQ(ApplyInput(*f.Find("Field"), typed).error(), "");
  f.Find("Switch")->toggle->SetIsOnWithoutNotify(false);
  f.Find("Amount")->slider->SetValueWithoutNotify(2);
  f.Find("Field")->input->SetTextWithoutNotify("x");
  EXPECT_EQ(root->calls,
            (std::vector<std::string>{"hit", "say hi", "amount 7", "on", "say grand"}));
  // Input the layout does not bind is refused.
  EXPECT_NE(ApplyInput(*f.Find("Title"), UserInput(InputKind::Tap)).error(), "");
  EXPECT_NE(ApplyInput(*f.Find("Title"), UserInput(InputKind::Type)).error(), "");
  f.Find("Go")->active = false;
  EXPECT_NE(ApplyInput(*f.Find("Go"), UserInput(InputKind::Tap)).error(), "");
  EXPECT_EQ(root->calls.size(), 5u);
}

// An input blocker covers a node only when it is drawn after it (a later sibling of the node
// or of any parent, or a later root) and is not part of it; a node is found by id only while
// it is in the scene.
TEST(Scene, OnlyBlockersDrawnAfterANodeCoverItAndNodesAreFoundByIdWhileInTheScene) {
  SceneFixture f;
  f.Open(R"({"objects": [
    {"name": "Root", "class": "screen", "rect": "stretch", "components": [{"class": "Probe"}],
     "children": [
      {"name": "Before", "rect": "stretch", "button": {}},
      {"name": "Panel", "rect": "stretch", "children": [
        {"name": "Target", "label": "Hug", "rect": "stretch", "button": {"onClick": "Root.Hit"},
         "children": [{"name": "Inside", "rect": "stretch", "button": {}}]},
        {"name": "Beside", "rect": "stretch", "active": false, "button": {}}]},
      {"name": "Later", "rect": "stretch", "active": false, "button": {}}]},
    {"name": "Overlay", "rect": "stretch", "active": false, "button": {}}]})");
  GameObject* target = f.Find("Target");
  struct Case {
    const char* shown;  // the one blocker drawn after the target that is shown
    std::string want;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"Beside", "'Target' is covered by 'Beside'"},
                                         {"Later", "'Target' is covered by 'Later'"},
                                         {"Overlay", "'Target' is covered by 'Overlay'"}}) {
    for (const char* name : {"Beside", "Later", "Overlay"})
      f.Find(name)->active = std::string(name) == c.shown;
    EXPECT_EQ(ApplyInput(*target, UserInput(InputKind::Tap)).error(), c.want) << c.shown;
  }
  EXPECT_EQ(f.scene->FindById(target->id), target);
  GameObject loose("Loose");  // in no scene
  EXPECT_EQ(f.scene->FindById(loose.id), nullptr);
  const uint64_t gone = f.Find("Panel")->id;
  f.scene->Destroy(f.Find("Panel"));
  f.Frames(1);
  EXPECT_EQ(f.scene->FindById(gone), nullptr);
  EXPECT_EQ(f.scene->FindById(f.Find("Root")->id), f.Find("Root"));
}

TEST(Scene, SnapshotHoldsDrawnNodesOnly) {
  SceneFixture f;
  f.Open(R"({"objects": [{"name": "Managers"},
    {"name": "Screen", "class": "screen", "children": [
      {"name": "Shown", "text": "a \"b\""}, {"name": "Hidden", "active": false, "text": "x"}]}]})");
  const std::string s = SceneSnapshot(*f.scene);
  EXPECT_EQ(s.find("Managers"), std::string::npos);
  EXPECT_EQ(s.find("Hidden"), std::string::npos);
  EXPECT_NE(s.find(R"("text":"a \"b\"")"), std::string::npos);
  EXPECT_FALSE(nlohmann::json::parse(s, nullptr, false).is_discarded());
}

// Labels read the texts of nearby nodes as they are now: a copy reads its own, a hidden node
// reads as nothing (its comma goes with it), and a count reads "N of M".
TEST(Scene, SnapshotLabelsReadNearbyTextsAsTheyAreNow) {
  SceneFixture f;
  f.Open(
      R"({"objects": [{"name": "Screen", "class": "screen", "role": "dialog", "label": "{Head}", "children": [
      {"name": "Head", "text": "Week: 2"},
      {"name": "Row", "children": [{"name": "Who", "text": "Mom"}, {"name": "Tag", "text": "Ana", "active": false},
        {"name": "Count", "text": "3/5"},
        {"name": "Bar", "role": "progress", "label": "{Who}, {Tag}, hugs", "valueText": "{Count}  hugs"}]}]}],
    "templates": {"Card": {"children": [{"name": "Who", "text": "Dad"},
      {"name": "Pic", "image": "avatar_1", "label": "{Who}, {Tag}"}]}}})");
  auto* tpl = f.scene->FindTemplate("Card");
  ASSERT_NE(tpl, nullptr);
  GameObject* card = f.scene->Instantiate(tpl, f.Find("Screen"));
  ASSERT_NE(card, nullptr);
  auto j = nlohmann::json::parse(SceneSnapshot(*f.scene));
  const auto& screen = j["roots"][0];
  EXPECT_EQ(screen["role"], "dialog");
  EXPECT_EQ(screen["label"], "Week: 2");
  const auto& bar = screen["children"][1]["children"][2];
  EXPECT_EQ(bar["role"], "progress");
  EXPECT_EQ(bar["label"], "Mom, hugs");
  EXPECT_EQ(bar["valueText"], "3 of 5 hugs");
  EXPECT_EQ(screen["children"][2]["children"][1]["label"], "Dad");  // its own Who, not the screen's
  f.Find("Tag")->active = true;
  f.Find("Head")->SetText("Week: 3");
  j = nlohmann::json::parse(SceneSnapshot(*f.scene));
  EXPECT_EQ(j["roots"][0]["label"], "Week: 3");
  EXPECT_EQ(j["roots"][0]["children"][1]["children"][3]["label"],
            "Mom, Ana, hugs");                                                  // Tag now drawn
  EXPECT_EQ(j["roots"][0]["children"][2]["children"][1]["label"], "Dad, Ana");  // the nearest Tag
}

// A choice says whether it is chosen from the node that shows it (its check mark) or from its
// own picture; a live node is live only while the node it waits for is shown. The whole
// snapshot and the tracker's kept one say the same after each change.
TEST(Scene, ChoicesAndLiveNodesCarryTheirStateAsItIsNow) {
  SceneFixture f;
  f.Open(R"({"objects": [{"name": "Screen", "class": "screen", "children": [
      {"name": "Picks", "role": "choices", "label": "Pick", "children": [
        {"name": "A", "class": "c", "checked": "Mark", "button": {},
         "children": [{"name": "Mark", "image": "check", "active": false}]},
        {"name": "B", "class": "c", "checked": {"sprite": "on"}, "image": "off", "button": {}}]},
      {"name": "Popup", "live": "polite", "liveWhen": "Okay", "label": "{Sum}", "children": [
        {"name": "Sum", "text": "+0"}, {"name": "Okay", "text": "Okay", "active": false}]},
      {"name": "Bar", "live": "assertive", "text": "x"}]}]})");
  SceneTracker tracker;
  auto read = [&] {
    auto whole = nlohmann::json::parse(SceneSnapshot(*f.scene));
    tracker.Update(f.scene.get());
    EXPECT_EQ(nlohmann::json::parse(tracker.Snapshot()), whole);
    return whole["roots"][0]["children"];
  };
  auto j = read();
  EXPECT_EQ(j[0]["role"], "choices");
  EXPECT_EQ(j[0]["children"][0]["checked"], 0);
  EXPECT_EQ(j[0]["children"][1]["checked"], 0);
  EXPECT_FALSE(j[1].contains("live"));  // its count still runs
  EXPECT_EQ(j[2]["live"], "assertive");
  f.Find("Mark")->SetActive(true);
  f.Find("Sum")->SetText("+35");
  f.Find("Okay")->SetActive(true);
  j = read();
  EXPECT_EQ(j[0]["children"][0]["checked"], 1);
  EXPECT_EQ(j[1]["live"], "polite");
  EXPECT_EQ(j[1]["label"], "+35");
  SetSprite(f.Find("B"), "on");
  f.Find("Mark")->SetActive(false);
  j = read();
  EXPECT_EQ(j[0]["children"][0]["checked"], 0);
  EXPECT_EQ(j[0]["children"][1]["checked"], 1);
}

const char* kAnimated = R"({"objects": [{"name": "Panel", "alpha": 0,
  "components": [{"class": "Animation", "fields": {"id": "panel_show", "delay": 0.5, "duration": 1.0,
    "tracks": [{"property": "alpha", "from": 0, "to": 1, "ease": "linear"}]}}]}]})";

TEST(Widgets, SkipAMissingNodeAddAMissingPartAndKeepValuesDrawable) {
  SetText(nullptr, "x");  // a reference the layout left unset
  SetSprite(nullptr, "x");
  SetFill(nullptr, 0.5f);
  Show(nullptr, false);
  EXPECT_EQ(SpriteOf(nullptr), "");

  GameObject bare("Bare");
  SetText(&bare, "1/5 — Мама 🤗");
  ASSERT_TRUE(bare.text);
  EXPECT_EQ(bare.text->text, "1/5 — Мама 🤗");
  SetText(&bare, "cut \xE2\x82");
  EXPECT_TRUE(IsValidUtf8(bare.text->text));
  SetSprite(&bare, "avatar_3");
  EXPECT_EQ(SpriteOf(&bare), "avatar_3");
  for (auto [in, out] : {std::pair{1.4f, 1.f}, {-0.2f, 0.f}, {0.25f, 0.25f}}) {
    SetFill(&bare, in);
    EXPECT_FLOAT_EQ(bare.image->fill, out) << in;
  }
  Show(&bare, false);
  EXPECT_FALSE(bare.active);
}

// Reordering through the node (not its parent's list) tells the scene its tree changed.
TEST(Scene, SiblingIndexMovesANodeWithinItsParentAndMarksTheTreeChanged) {
  GameObject parent("List");
  for (const char* n : {"A", "B", "C"}) parent.AddChild(std::make_unique<GameObject>(n));
  auto names = [&] {
    std::string out;
    for (const auto& c : parent.children) out += c->name;
    return out;
  };
  GameObject* c = parent.children[2].get();
  const uint64_t before = GameObject::StructureEpoch();
  c->SetSiblingIndex(0);
  EXPECT_EQ(names(), "CAB");
  EXPECT_GT(GameObject::StructureEpoch(), before);
  c->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(names(), "ABC");
  EXPECT_EQ(c->GetSiblingIndex(), 2);
}

TEST(Animation, RestartWaitsItsDelayThenPlaysAndCanPlayBackwards) {
  SceneFixture f;
  f.Open(kAnimated);
  GameObject* panel = f.Find("Panel");
  auto* anim = panel->GetComponent<Animation>();
  EXPECT_FALSE(f.t.loop.Busy());
  EXPECT_EQ(Animations::Restart("panel_show"), 1);
  EXPECT_TRUE(f.t.loop.Busy());  // a playing animation keeps the frames coming
  f.Seconds(0.45);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  f.Seconds(0.55);  // 1.0 s: half-way through the 1 s after the delay
  EXPECT_NEAR(panel->alpha, 0.5, 0.03);
  anim->PlayBackwards();  // from where it stands, no delay
  f.Seconds(0.25);
  EXPECT_NEAR(panel->alpha, 0.25, 0.03);
  f.Seconds(0.3);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_FALSE(f.t.loop.Busy());
  // A restart rewinds: the delay comes again, then the whole way forward.
  anim->Restart();
  f.Seconds(0.4);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  f.Seconds(1.2);
  EXPECT_FLOAT_EQ(panel->alpha, 1);
  EXPECT_EQ(Animations::Restart("no_such_id"), 0);
}

TEST(Animation, RestartMidwayRewindsToTheStart) {
  SceneFixture f;
  f.Open(kAnimated);
  GameObject* panel = f.Find("Panel");
  Animations::Restart("panel_show");
  f.Seconds(1.2);
  ASSERT_GT(panel->alpha, 0.5);
  Animations::Restart("panel_show");
  EXPECT_FLOAT_EQ(panel->alpha, 0);  // rewound at once, then waits its delay
  f.Seconds(0.4);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
}

// Only what moves holds input: a card's own animation holds that card; a sheet that comes takes
// taps on what it draws and holds what it will cover; one that fades or goes holds itself; the
// rest of the screen stays live. Typing goes on everywhere.
const char* kMoving = R"({"objects": [{"name": "Canvas", "rect": "stretch", "children": [
  {"name": "Top", "rect": {"anchorMin": [0, 0.9], "anchorMax": [1, 1]}},
  {"name": "CardA", "rect": {"anchorMin": [0, 0.7], "anchorMax": [1, 0.8]},
   "components": [{"class": "Animation", "fields": {"id": "swipe", "duration": 0.5,
     "tracks": [{"property": "position.x", "from": 0, "to": 1300}]}}],
   "children": [{"name": "HeartA"}]},
  {"name": "CardB", "rect": {"anchorMin": [0, 0.6], "anchorMax": [1, 0.7]}},
  {"name": "Low", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.2]}},
  {"name": "Dim", "rect": "stretch", "alpha": 0,
   "components": [{"class": "Animation", "fields": {"id": "dim", "duration": 0.4, "transition": true,
     "tracks": [{"property": "alpha", "from": 0, "to": 1}]}}]},
  {"name": "Sheet", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.4]}, "position": [0, -2000],
   "components": [{"class": "Animation", "fields": {"id": "sheet", "duration": 0.4, "transition": true,
     "tracks": [{"property": "position.y", "from": -2000, "to": 0}]}}],
   "children": [{"name": "SheetButton", "rect": "stretch"}]}]}]})";

TEST(Animation, OnlyWhatMovesHoldsInput) {
  SceneFixture f;
  f.Open(kMoving);
  auto held = [&](const char* name) {
    const GameObject* by = InputGate::HeldBy(*f.Find(name));
    return std::string(by ? by->name : "-");
  };
  auto play = [&](const char* name) { f.Find(name)->GetComponent<Animation>()->Restart(); };

  play("CardA");  // its swipe after its last hug
  f.Seconds(0.3);
  EXPECT_EQ(held("HeartA"), "CardA");
  EXPECT_EQ(held("CardB"), "-");
  EXPECT_EQ(held("Low"), "-");

  play("Dim");
  play("Sheet");
  f.Seconds(0.15);  // into the slide
  EXPECT_EQ(held("SheetButton"), "-");
  EXPECT_EQ(held("Low"), "Sheet");  // under where the sheet comes to rest
  EXPECT_EQ(held("CardB"), "-");    // above it
  EXPECT_EQ(held("Dim"), "Dim");    // a backdrop still fading in
  UserInput typing(InputKind::Type);
  EXPECT_EQ(ApplyInput(*f.Find("Low"), typing).error().find("moves"), std::string::npos);
  EXPECT_NE(ApplyInput(*f.Find("Low"), UserInput(InputKind::Tap))
                .error()
                .find("'Low' waits while 'Sheet' moves"),
            std::string::npos);

  f.Seconds(0.4);
  for (const char* name : {"HeartA", "CardB", "Low", "Dim", "SheetButton"})
    EXPECT_EQ(held(name), "-") << name;

  // Going, the sheet holds itself and what it uncovers is live at once.
  f.Find("Sheet")->GetComponent<Animation>()->PlayBackwards();
  f.Seconds(0.1);
  EXPECT_EQ(held("SheetButton"), "Sheet");
  EXPECT_EQ(held("Low"), "-");
}

TEST(Layout, FaultsAreRefusedWithFileElementAndReason) {
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe", "refs": {"label": "Nowhere"}}]}]})",
       "objects[0] 'A' component Probe: reference 'label' names no object 'Nowhere'"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe", "refs": {"lable": "A"}}]}]})",
       "unknown reference 'lable'"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe", "refs": {"item": "NoCard"}}]}]})",
       "reference 'item' names no template 'NoCard'"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe"}], "button": {"onClick": "A.Fly"}}]})",
       "objects[0] 'A' button onClick: 'A.Fly': no controller on 'A' has the action 'Fly'"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe"}], "button": {"onClick": "A.Say"}}]})",
       "'A.Say' takes 1 argument(s), the binding gives 0"},
      {R"({"objects": [{"name": "A"}], "templates": {"T": {"button": {"onClick": "Missing.Hit"}}}})",
       "templates.T 'T' button onClick: 'Missing.Hit' names no object 'Missing'"},
      {R"({"objects": [{"name": "A", "colour": "red"}]})", "objects[0] 'A': unknown key 'colour'"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Animation", "fields": {"tracks": [{"property": "glow"}]}}]}]})",
       "field 'tracks' has the wrong type"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Nobody"}]}]})",
       "no controller of that class"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Probe"}], "button": {"onClick": "A.Hit"}}]})",
       "objects[0] 'A': a control without text needs a 'label'"},
      {R"({"objects": [{"name": "A", "slider": {}, "children": [{"name": "T", "text": "x"}]}]})",
       "objects[0] 'A': a control without text needs a 'label'"},
      {R"({"objects": [{"name": "A", "label": "{Nobody} here"}]})",
       "objects[0] 'A' label: '{Nobody}' names no object 'Nobody'"},
      {R"({"objects": [{"name": "A", "label": "open {A"}]})",
       "'label' must be a text, with a node name inside each {}"},
      {R"({"objects": [{"name": "A", "label": ""}]})", "'label' must be a text"},
      {R"({"objects": [{"name": "A", "role": "window"}]})",
       "objects[0] 'A': unknown role 'window'"},
      {R"({"objects": [{"name": "A", "role": "dialog"}]})", "a dialog needs a 'label' (its title)"},
      {R"({"objects": [{"name": "A", "checked": "Nobody"}]})",
       "objects[0] 'A' checked: '{Nobody}' names no object 'Nobody'"},
      {R"({"objects": [{"name": "A", "checked": {"text": "x"}}]})",
       "'checked' must name a node, or be {\"sprite\": NAME}"},
      {R"({"objects": [{"name": "A", "live": "loud"}]})",
       "'live' must be \"polite\" or \"assertive\""},
  };
  for (const auto& c : cases) {
    SceneFixture f;
    try {
      f.Build(c.scene);
      ADD_FAILURE() << "accepted: " << c.scene;
    } catch (const LayoutError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("test-layout/scene.json: "), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

}  // namespace

// Idle frames skip the tree; what changes it is still seen on the next frame.
TEST(FrameWork, WhatIsShownAddedOrMarkedAfterTheSceneSettledIsStillHandled) {
  SceneFixture f;
  f.Open(R"({"objects": [
    {"name": "Hidden", "active": false, "components": [{"class": "Probe"}]},
    {"name": "List", "children": [{"name": "A", "children": [{"name": "A1"}]}, {"name": "B"}, {"name": "C"}]},
    {"name": "Panel", "alpha": 0, "components": [{"class": "Animation", "fields": {"id": "show",
      "duration": 0.5, "tracks": [{"property": "alpha", "from": 0, "to": 1, "ease": "linear"}]}}]}]})");
  f.Frames(3);
  EXPECT_FALSE(f.t.loop.Busy());
  auto* probe = f.Find("Hidden")->GetComponent<Probe>();
  EXPECT_EQ(probe->calls, std::vector<std::string>{"awake"});
  f.Find("Hidden")->SetActive(true);  // shown between frames, as an input does
  EXPECT_TRUE(f.t.loop.Busy());
  f.Frames(1);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"awake", "start"}));
  EXPECT_FALSE(f.t.loop.Busy());

  // A parent and its child marked in one frame, a sibling too, a second mark of the same.
  const int before = Probe::destroyed;
  f.scene->Destroy(f.Find("A1"));
  f.scene->Destroy(f.Find("A"));
  f.scene->Destroy(f.Find("C"));
  f.scene->Destroy(f.Find("C"));
  f.scene->Destroy(f.Find("Hidden"));
  f.Frames(1);
  EXPECT_EQ(f.Find("A"), nullptr);
  EXPECT_EQ(f.Find("C"), nullptr);
  ASSERT_NE(f.Find("B"), nullptr);
  EXPECT_EQ(f.Find("List")->children.size(), 1u);
  EXPECT_EQ(Probe::destroyed, before + 1);

  // An animation destroyed while it plays stops being ticked; the loop goes idle.
  EXPECT_EQ(Animations::Restart("show"), 1);
  f.Frames(5);
  EXPECT_GT(f.Find("Panel")->alpha, 0.f);
  f.scene->Destroy(f.Find("Panel"));
  f.Frames(1);
  EXPECT_TRUE(f.scene->playing.empty());
  EXPECT_FALSE(f.t.loop.Busy());
  EXPECT_EQ(Animations::Restart("show"), 0);
}
