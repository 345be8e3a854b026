/*
 * Opens JSON scenes and reads back what their components did to rects, text, images and the log.
 * The fetcher test repeats one scene under four view shapes and judges the adapted templates by
 * the cards made from them. The icon tests look entries up in a small table with deliberate
 * repeats, then check the real layout directory for complete icons and for progress bars that
 * would draw nothing. Every test builds or loads its own data, so none depends on another having
 * run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "scene_fixture.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_Fetcher.h"

using namespace kinwell::engine;
using kinwell::test::SceneFixture;

namespace {

// The card templates hold the elements; hidden proxies hold the wider shapes' positions.
const char* kAdaptScene = R"({
  "objects": [
    {"name": "Canvas", "rect": "stretch", "components": [{"class": "CanvasScaler"}, {"class": "UI_Fetcher", "refs": {
      "proxy_editBtn": "SimpleTaskP/proxyEdit", "proxy_timeTaskTxt": "SimpleTaskP/proxyTime",
      "proxy_M_editBtn": "MultiTaskP/proxyEdit", "proxy_multiTaskTxt": "MultiTaskP/proxyTime",
      "editBtnSimpTask": "SimpleTaskP/editBtn", "timeTaskTxt": "SimpleTaskP/timeBox",
      "timeTask_Text": "SimpleTaskP/timeText", "simp_softDivider": "SimpleTaskP/divider",
      "editBtnMultiTask": "MultiTaskP/editBtn", "multiTaskTxt": "MultiTaskP/timeBox",
      "multiTask_Text": "MultiTaskP/timeText", "m_softDivider": "MultiTaskP/divider",
      "mTaskLayoutGroup": "OpenedList", "topProfileData": "TopData"}}],
     "children": [
      {"name": "OpenedList", "layoutGroup": {"spacing": 20, "insets": [0, 0, 10, 0]}},
      {"name": "TopData", "class": "top"},
      {"name": "Half", "group": {}, "components": [{"class": "UIRectAnchorInit",
        "fields": {"StartAlpha": 0.3, "Horizontal": [0, 1], "Vertical": [0, 0.5]}}]}
    ]}
  ],
  "templates": {
    "SimpleTaskP": {"children": [
      {"name": "proxyEdit", "active": false, "position": [310, 40]},
      {"name": "proxyTime", "active": false, "position": [-120, -30]},
      {"name": "editBtn", "position": [300, 0]},
      {"name": "timeBox", "rect": {"size": [400, 90]}},
      {"name": "timeText", "text": {"text": "2 days", "fontSize": 80}},
      {"name": "divider", "rect": "stretch"}]},
    "MultiTaskP": {"children": [
      {"name": "proxyEdit", "active": false, "position": [330, 50]},
      {"name": "proxyTime", "active": false, "position": [-100, -20]},
      {"name": "editBtn", "position": [300, 0]},
      {"name": "timeBox", "rect": {"size": [350, 90]}},
      {"name": "timeText", "text": {"text": "5 days", "fontSize": 80}},
      {"name": "divider", "rect": "stretch"}]}
  }
})";

// Each row opens a fresh scene, because the adaptation rewrites the templates and a second shape
// on the same scene would start from values already changed. The cards are made after opening, so
// they show what the templates became.
TEST(UI_Fetcher, ClassifiesTheViewAndAdaptsTheCards) {
  using D = UI_Fetcher::DeviceType;
  // The rows sit on both sides of each change of class: 0.462 is still a long phone, 0.5 and 0.6
  // are short ones, 0.65 is a tablet. Only the tablet switches the scaler's match to 1, and only
  // the long phone has its own divider top.
  struct Case {
    double aspect;
    D type;
    float match;
    float dividerTop;
  } cases[] = {
      {0.462, D::MobileLong, 0, -1151},
      {0.5, D::MobileShort, 0, -882},
      {0.6, D::MobileShort, 0, -882},
      {0.65, D::Tablet, 1, -882},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aspect);
    SceneFixture f;
    // The shape has to be set before the scene opens: the checks below run without a single frame
    // in between, so the fetcher has classified the view by the time Open returns.
    f.t.runtime.viewAspect = c.aspect;
    f.Open(kAdaptScene);
    auto* fetcher = f.Find("Canvas")->GetComponent<UI_Fetcher>();
    EXPECT_EQ(fetcher->currentDeviceType, c.type);
    EXPECT_FLOAT_EQ(fetcher->aspectRatio, static_cast<float>(c.aspect));
    EXPECT_FLOAT_EQ(f.Find("Canvas")->GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match);
    // The changes go to the templates, so every card made after looks the same.
    GameObject* card = f.scene->Instantiate(f.scene->FindTemplate("SimpleTaskP"), f.Find("Canvas"));
    GameObject* mcard = f.scene->Instantiate(f.scene->FindTemplate("MultiTaskP"), f.Find("Canvas"));
    // A failed assertion leaves the whole test here, so the null cards are never dereferenced and
    // the remaining rows do not run.
    ASSERT_TRUE(card && mcard);
    // The complex card's divider is rewritten for every class, also on a long phone: its template
    // starts with a plain stretch, yet -5.5 and a class-dependent top are expected in all four
    // rows. The simple card's divider below changes only on the wider shapes.
    const Rect& mdiv = *mcard->Find("divider")->rect;
    EXPECT_EQ(mdiv.anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(mdiv.anchorMax, (Vec2{1, 1}));
    EXPECT_EQ(mdiv.offsetMin, (Vec2{-5.5f, 0}));
    EXPECT_EQ(mdiv.offsetMax, (Vec2{0, c.dividerTop}));
    // Everything but a long phone counts as wide and takes the hidden proxies' positions. On a
    // long phone the template's own values stay, so the edit button is expected at (300, 0) there
    // and at its proxy's (310, 40) otherwise.
    const bool wide = c.type != D::MobileLong;
    EXPECT_EQ(card->Find("editBtn")->position, wide ? (Vec2{310, 40}) : (Vec2{300, 0}));
    EXPECT_EQ(card->Find("timeBox")->position, wide ? (Vec2{-120, -30}) : (Vec2{}));
    // Only the height of the simple card's box grows, from 90 to 136.8; the next check holds its
    // width at 400 in every class.
    EXPECT_FLOAT_EQ(card->Find("timeBox")->rect->SizeDelta().y, wide ? 136.8f : 90.f);
    EXPECT_FLOAT_EQ(card->Find("timeBox")->rect->SizeDelta().x, 400);
    EXPECT_FLOAT_EQ(card->Find("timeText")->text->fontSize, wide ? 105.f : 80.f);
    EXPECT_EQ(card->Find("divider")->rect->offsetMax, wide ? (Vec2{0, 187}) : (Vec2{0, 0}));
    EXPECT_EQ(mcard->Find("editBtn")->position, wide ? (Vec2{330, 50}) : (Vec2{300, 0}));
    // The complex card's time box takes the simple one's width.
    EXPECT_FLOAT_EQ(mcard->Find("timeBox")->rect->SizeDelta().x, wide ? 400.f : 350.f);
    EXPECT_FLOAT_EQ(mcard->Find("timeBox")->rect->SizeDelta().y, wide ? 136.8f : 90.f);
    EXPECT_FLOAT_EQ(mcard->Find("timeText")->text->fontSize, wide ? 105.f : 80.f);
    // The list's spacing and third inset and the top panel's scale change on a tablet alone. The
    // 0.6 row covers the difference: it is wide for the cards, but keeps inset 10, spacing 20 and
    // scale 1.
    const bool tablet = c.type == D::Tablet;
    EXPECT_FLOAT_EQ(f.Find("OpenedList")->layoutGroup->insets[2], tablet ? 118.f : 10.f);
    EXPECT_FLOAT_EQ(f.Find("OpenedList")->layoutGroup->spacing, tablet ? 76.5f : 20.f);
    EXPECT_EQ(f.Find("TopData")->scale, tablet ? (Vec2{1.38f, 1.38f}) : (Vec2{1, 1}));
  }
}

// The scene gives this node no rect, so the component has to create one. Its fields are ranges per
// axis, not corners: Horizontal [0, 1] and Vertical [0, 0.5] become the corners (0, 0) and (1,
// 0.5). Zero offsets make the node fill exactly that area.
TEST(UIRectAnchorInit, StretchesOverTheLowerHalfWithItsStartAlpha) {
  SceneFixture f;
  f.Open(kAdaptScene);
  GameObject* half = f.Find("Half");
  ASSERT_TRUE(half->rect);
  EXPECT_EQ(half->rect->anchorMin, (Vec2{0, 0}));
  EXPECT_EQ(half->rect->anchorMax, (Vec2{1, 0.5f}));
  EXPECT_EQ(half->rect->offsetMin, (Vec2{0, 0}));
  EXPECT_EQ(half->rect->offsetMax, (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(half->group->alpha, 0.3f);
}

// Id 3 and the default for Mom both occur twice, so the expected sprite "first" shows that the
// earliest entry wins in either lookup.
TEST(TemplateHolder, LooksUpIconsInTableOrderAndLogsMisses) {
  SceneFixture f;
  f.Open(R"({"objects": [{"name": "Holder", "components": [{"class": "TemplateHolder",
    "fields": {"personIcons": [{"id": 3, "defaultToHugPerson": "Mom", "sprite": "first"},
                               {"id": 3, "sprite": "second"},
                               {"id": 7, "defaultToHugPerson": "Mom", "sprite": "third"}]}}]}]})");
  auto* holder = f.Find("Holder")->GetComponent<TemplateHolder>();
  // Reads off the lines logged while the scene opened, so that the later checks see only what the
  // lookups log.
  f.t.Logs();
  EXPECT_EQ(holder->GetProperPersonSpriteById(3)->sprite, "first");
  EXPECT_EQ(holder->GetDefaultSpriteForHugType(HugPerson::Mom)->sprite, "first");
  EXPECT_TRUE(f.t.Logs().empty());
  // A miss gives an empty result and one error line. The id is logged as a number and the person
  // by name, in the order of the two calls.
  EXPECT_FALSE(holder->GetProperPersonSpriteById(24));
  EXPECT_FALSE(holder->GetDefaultSpriteForHugType(HugPerson::Dad));
  EXPECT_EQ(f.t.Logs(),
            (std::vector<std::string>{"[error] Can't find proper image by id (24)!",
                                      "[error] Can't find proper image by HugPerson type (Dad)!"}));
}

// Ids must be unique because a lookup stops at the first match: a second entry with the same id
// could never be reached by it.
TEST(TemplateHolder, TheShippedIconTableIsComplete) {
  const auto files = LoadLayout(KINWELL_SOURCE_DIR "/layout");
  const auto icons = files.settings.at("personIcons").get<std::vector<PersonIconById>>();
  std::set<int> ids;
  std::set<HugPerson> defaults;
  for (const auto& p : icons) {
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    // None marks an icon that is nobody's default, so it is left out of the set. Two icons naming
    // the same person count once, which lets the size check below prove that eleven different
    // people have one.
    if (p.defaultToHugPerson != HugPerson::None) defaults.insert(p.defaultToHugPerson);
    // A sprite is stored as a bare name; the picture must exist under web/assets with .svg added.
    EXPECT_TRUE(
        std::filesystem::exists(std::string(KINWELL_SOURCE_DIR "/web/assets/") + p.sprite + ".svg"))
        << p.sprite;
  }
  EXPECT_TRUE(ids.count(24));
  EXPECT_EQ(defaults.size(), 11u);
  EXPECT_FALSE(defaults.count(HugPerson::None));
}

// A bar's fill is a picture with neither a sprite nor a colour: drawn, it shows nothing.
TEST(TemplateHolder, EveryShippedBarFillsWithAColour) {
  const auto files = LoadLayout(KINWELL_SOURCE_DIR "/layout");
  int bars = 0;
  // True when the node or anything below it has a visible picture. An image is either a plain
  // sprite name or an object, where a non-empty sprite or the mere presence of a colour is enough:
  // {"sprite": "", "color": "off"} passes, {"sprite": "", "fill": 0} does not. It is a
  // std::function so that it can call itself.
  std::function<bool(const nlohmann::json&)> fills = [&](const nlohmann::json& n) {
    if (n.contains("image")) {
      const auto& img = n["image"];
      if (img.is_string() ? !img.get<std::string>().empty()
                          : !img.value("sprite", std::string()).empty() || img.contains("color"))
        return true;
    }
    for (const auto& c : n.value("children", nlohmann::json::array()))
      if (fills(c)) return true;
    return false;
  };
  // Carries the path down so that a failure names the bar, as in "/Main/List". The children of a
  // bar are walked too, so a bar inside another is counted and checked separately.
  std::function<void(const nlohmann::json&, const std::string&)> walk =
      [&](const nlohmann::json& n, const std::string& where) {
        const std::string here = where + "/" + n.value("name", std::string("?"));
        if (n.value("role", std::string()) == "progress") {
          ++bars;
          EXPECT_TRUE(fills(n)) << here;
        }
        for (const auto& c : n.value("children", nlohmann::json::array())) walk(c, here);
      };
  // Objects are a list whose nodes carry their names, while templates are keyed by name, so the
  // key starts the path.
  for (const auto& o : files.scene.at("objects")) walk(o, "");
  for (const auto& [name, t] : files.scene.at("templates").items()) walk(t, name);
  // Without a lower limit the test would pass with nothing checked if no node had the progress
  // role any more.
  EXPECT_GT(bars, 5);
}

}  // namespace
