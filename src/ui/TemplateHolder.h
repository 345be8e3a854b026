#pragma once
// The screens' card and popup templates and the person icon table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "model/Enums.h"

// One avatar of the person icon table.
struct PersonIconById {
  int32_t id = 0;
  HugPerson defaultToHugPerson = HugPerson::None;
  std::string sprite;
  std::string looks;  // what the picture shows, in words: the avatar's name for a screen reader

  PersonIconById() = default;
  PersonIconById(int32_t idIn, HugPerson defaultToHugPersonIn, std::string spriteIn)
      : id(idIn), defaultToHugPerson(defaultToHugPersonIn), sprite(std::move(spriteIn)) {}
};
// {"id": 24, "defaultToHugPerson": "Mom" (or its number, or absent for None), "sprite": "...",
//  "looks": "..." (optional)}
void from_json(const nlohmann::json& j, PersonIconById& p);
void to_json(nlohmann::json& j, const PersonIconById& p);

class TemplateHolder : public kinwell::engine::Component {
  KINWELL_COMPONENT(TemplateHolder)
 public:
  using Template = kinwell::engine::Template;
  ~TemplateHolder() override;

  std::vector<PersonIconById> personIcons;
  const Template* TaskCompletedTemplate = nullptr;
  const Template* FloatingTextTemplate = nullptr;
  const Template* NotificationTemplate = nullptr;
  const Template* UpperDataPanel = nullptr;
  const Template* WeeklyTaskP = nullptr;
  const Template* CreateTaskP = nullptr;
  const Template* SimpleTaskP = nullptr;
  const Template* MultiTaskP = nullptr;
  const Template* AddSubTaskButton = nullptr;
  const Template* DisplayedSubTask = nullptr;
  const Template* MultiTaskSubItem = nullptr;
  const Template* HugPersonChoiceItem = nullptr;
  const Template* IconChoiceItem = nullptr;
  const Template* IconChoiceIntro = nullptr;
  const Template* achievementItem = nullptr;
  std::string GoogleServices, iOSServices;  // pictures of the game-services button
  // Where floating texts, modal windows and popups are placed (over every screen).
  kinwell::engine::Ref<kinwell::engine::GameObject> popupLayer;

  // Installs the floating text and modal message presenters.
  void Awake() override;
  void OnDestroy() override;

  std::optional<PersonIconById> GetProperPersonSpriteById(int id);
  std::optional<PersonIconById> GetDefaultSpriteForHugType(HugPerson specifiedType);
  void CreateTaskCompletedPanel(int expToWeek, int expToLevel, int currentWeek,
                                int currWeekCurrentExp, int currentWeekGoal,
                                std::vector<int> levelRequirements, int currentLevel,
                                int currentLevelExp, float startDelay);

  // A copy of `tpl` as the last child of `parent` (the popup layer when null).
  kinwell::engine::GameObject* Create(const Template* tpl,
                                      kinwell::engine::GameObject* parent = nullptr);
};
