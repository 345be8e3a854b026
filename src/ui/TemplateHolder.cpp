/*
 * Reads and writes person icon records as JSON and turns templates into popups on the screen.
 * Awake hands Screens two callbacks, one for modal messages and one for floating texts, and
 * OnDestroy takes them back. Each callback, like the task completed panel, gets its copy through
 * Create and then looks in it for the component that fills it in. The icon lookups search the same
 * personIcons table, by id or by relationship.
 */
#include "ui/TemplateHolder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "ui/Panels.h"
#include "ui/Screens.h"
#include "ui/WeekPanels.h"

using kinwell::engine::GameObject;
using kinwell::engine::Log;

// The id and sprite are required, since at() throws when a key is missing; the other two keys may
// be left out.
void from_json(const nlohmann::json& j, PersonIconById& p) {
  p.id = j.at("id").get<int32_t>();
  p.sprite = j.at("sprite").get<std::string>();
  // The contains test must come first: operator[] on a const json may not be used with a missing
  // key. Absent text is set to empty, so a reused record keeps nothing old.
  p.looks = j.contains("looks") ? j["looks"].get<std::string>() : std::string();
  p.defaultToHugPerson = HugPerson::None;
  if (j.contains("defaultToHugPerson")) {
    const auto& d = j["defaultToHugPerson"];
    // A whole number is taken as the enum's value, anything else is read as a name. A null or a
    // fraction therefore throws in get<std::string>.
    if (d.is_number_integer()) {
      p.defaultToHugPerson = static_cast<HugPerson>(d.get<int32_t>());
    } else {
      auto parsed = ParseHugPerson(d.get<std::string>());
      // An unknown name stops the reading instead of quietly becoming None, which would make the
      // icon nobody's default.
      if (!parsed)
        throw nlohmann::json::type_error::create(
            302, fmt::format("unknown relationship '{}'", d.get<std::string>()), &j);
      p.defaultToHugPerson = *parsed;
    }
  }
}

// The relationship is written by name, one of the two forms from_json takes. Empty looks are left
// out, and from_json gives them back as empty.
void to_json(nlohmann::json& j, const PersonIconById& p) {
  j = {{"id", p.id}, {"defaultToHugPerson", ToString(p.defaultToHugPerson)}, {"sprite", p.sprite}};
  if (!p.looks.empty()) j["looks"] = p.looks;
}

TemplateHolder::~TemplateHolder() = default;

// Both callbacks capture this holder, so they may stay installed only while it lives; OnDestroy is
// the other half of this method.
void TemplateHolder::Awake() {
  Screens::SetModalPresenter(
      [this](const std::string& header, const std::string& body, NotificationType type) {
        GameObject* window = Create(NotificationTemplate);
        auto* modal = window ? window->GetComponentInChildren<NotificationModalWindow>() : nullptr;
        if (!modal) {
          Log().Error("The modal message template has no NotificationModalWindow");
          return;
        }
        modal->SetUpNotification(header, body, type);
      });
  Screens::SetFloatingTextPresenter([this](const std::string& text) {
    GameObject* panel = Create(FloatingTextTemplate);
    auto* textPanel = panel ? panel->GetComponentInChildren<TextPanel>() : nullptr;
    if (!textPanel) {
      Log().Error("The floating text template has no TextPanel");
      return;
    }
    textPanel->SetText(text);
  });
}

// Without this, Screens would keep callbacks that point at a destroyed holder.
void TemplateHolder::OnDestroy() {
  Screens::SetModalPresenter(nullptr);
  Screens::SetFloatingTextPresenter(nullptr);
}

// Returns null when no scene is active, so callers test the result before using it.
GameObject* TemplateHolder::Create(const Template* tpl, GameObject* parent) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene) return nullptr;
  return scene->Instantiate(tpl, parent ? parent : popupLayer.get());
}

// The first entry with the id wins, so a later duplicate is never returned. The caller gets a
// copy, and changing it leaves the table as it was. A miss is logged and gives an empty optional.
std::optional<PersonIconById> TemplateHolder::GetProperPersonSpriteById(int id) {
  for (const auto& p : personIcons)
    if (p.id == id) return p;
  Log().Error(fmt::format("Can't find proper image by id ({0})!", id));
  return std::nullopt;
}

// Table order decides when several icons name the same relationship: the first is the default.
// Asking for None finds the first icon that is tied to nobody.
std::optional<PersonIconById> TemplateHolder::GetDefaultSpriteForHugType(HugPerson specifiedType) {
  for (const auto& p : personIcons)
    if (p.defaultToHugPerson == specifiedType) return p;
  Log().Error(
      fmt::format("Can't find proper image by HugPerson type ({0})!", ToString(specifiedType)));
  return std::nullopt;
}

void TemplateHolder::CreateTaskCompletedPanel(int expToWeek, int expToLevel, int currentWeek,
                                              int currWeekCurrentExp, int currentWeekGoal,
                                              std::vector<int> levelRequirements, int currentLevel,
                                              int currentLevelExp, float startDelay) {
  // An unset template and a template without the panel component end in the same logged error, and
  // no panel is started.
  GameObject* popup = TaskCompletedTemplate ? Create(TaskCompletedTemplate) : nullptr;
  auto* panel = popup ? popup->GetComponentInChildren<ExpGainPanel>() : nullptr;
  if (!panel) {
    Log().Error("The task completed template has no ExpGainPanel");
    return;
  }
  // Set before the start, so the panel already has its holder when SetValuesAndStart runs.
  panel->templates = this;
  panel->SetValuesAndStart(expToWeek, expToLevel, currentWeek, currWeekCurrentExp, currentWeekGoal,
                           levelRequirements, currentLevel, currentLevelExp, startDelay);
}

// Ties text names to members: values go in as Field, pointers and references as Ref. A new
// template member needs its own line to be reachable by name.
KINWELL_CLASS_TABLE(TemplateHolder,
                    .Field("personIcons", &TemplateHolder::personIcons)
                        .Field("GoogleServices", &TemplateHolder::GoogleServices)
                        .Field("iOSServices", &TemplateHolder::iOSServices)
                        .Ref("popupLayer", &TemplateHolder::popupLayer)
                        .Ref("TaskCompletedTemplate", &TemplateHolder::TaskCompletedTemplate)
                        .Ref("FloatingTextTemplate", &TemplateHolder::FloatingTextTemplate)
                        .Ref("NotificationTemplate", &TemplateHolder::NotificationTemplate)
                        .Ref("UpperDataPanel", &TemplateHolder::UpperDataPanel)
                        .Ref("WeeklyTaskP", &TemplateHolder::WeeklyTaskP)
                        .Ref("CreateTaskP", &TemplateHolder::CreateTaskP)
                        .Ref("SimpleTaskP", &TemplateHolder::SimpleTaskP)
                        .Ref("MultiTaskP", &TemplateHolder::MultiTaskP)
                        .Ref("AddSubTaskButton", &TemplateHolder::AddSubTaskButton)
                        .Ref("DisplayedSubTask", &TemplateHolder::DisplayedSubTask)
                        .Ref("MultiTaskSubItem", &TemplateHolder::MultiTaskSubItem)
                        .Ref("HugPersonChoiceItem", &TemplateHolder::HugPersonChoiceItem)
                        .Ref("IconChoiceItem", &TemplateHolder::IconChoiceItem)
                        .Ref("IconChoiceIntro", &TemplateHolder::IconChoiceIntro)
                        .Ref("achievementItem", &TemplateHolder::achievementItem))
