/*
 * Declares the panel's manager and the card it creates for each achievement. The manager owns the
 * list of cards and the counter texts, while each card works out its own state, paints itself and
 * times the hiding of its mark. Both share one state enum, which lives in the manager.
 */
#pragma once
// The achievements panel: one item per catalogue entry, the unlocked counter and the "new"
// marks of achievements unlocked since the panel was last opened.
#include <cstdint>
#include <string>
#include <vector>

#include "achievements/AchievementsCatalogue.h"
#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "model/Enums.h"

class AchievementItem;
class TemplateHolder;

class UI_AchievementsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_AchievementsManager)
 public:
  // Hidden is a locked achievement whose title is also kept back.
  enum class AchievementState : int32_t { Locked = 0, Unlocked = 1, Hidden = 2 };

  kinwell::engine::Ref<kinwell::engine::GameObject> itemsHolder;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementsCounterStartTxt;
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementsCounterEndTxt;
  // In catalogue order; its size is the total shown by the counter.
  std::vector<kinwell::engine::Ref<AchievementItem>> achievementItems;

  void InitProcess();
  void DeleteOldContents();
  void CreateAchievementItems();
  void CheckAchievementItems();
  void OnPanelOpen_InitUncheckedAchievements();
  void OnPanelClose();
  AchievementItem* GetAchievementItemByAchievementType(AchievementSpecified achType);
};

// Has to come after the manager, because the alias below needs that class in full, while the
// manager gets by with the forward declaration.
class AchievementItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(AchievementItem)
 public:
  using AchievementState = UI_AchievementsManager::AchievementState;

  AchievementSpecified specified = AchievementSpecified::None;
  AchievementState state = AchievementState::Locked;
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementImage;
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementTitle;
  kinwell::engine::Ref<kinwell::engine::GameObject>
      achievementStateTxt;  // "Locked" / "Unlocked", not tint alone
  // The card's own copy, from which the title is restored after it was hidden.
  AchievementEntry representedAchievement;
  std::string achievementLocked = "#d6d1e0";  // tint of a locked or hidden picture
  kinwell::engine::Ref<kinwell::engine::GameObject> achievementRecievedMark;
  kinwell::engine::Ref<kinwell::engine::Animation> scaleOut;
  static constexpr double kMarkHideSeconds = 0.5;

  void SetValues(const AchievementEntry& entry);
  // Only looks the state up; CheckAchievementState also applies it to the widgets.
  AchievementState GetAchievementState() const;
  bool CheckAchievementState();
  void AchievementsPanelOpened_SetUnlocked();
  void DisableExclMark();
  void Invokable_DisableMark();
  void Invokable_ScaleMarkOut();

 private:
  // The delayed hide that is waiting, or 0 for none. Closing sets it; opening with a new unlock,
  // or the hide itself, puts it back to 0.
  kinwell::engine::InvokeId hideMark_ = 0;
};
