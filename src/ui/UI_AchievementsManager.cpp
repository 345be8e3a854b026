/*
 * Builds the achievement cards from the catalogue and keeps their look in step with the stored
 * progress. InitProcess rebuilds the cards and then checks them, and the check also yields the
 * counter. Opening the panel puts a mark on the cards of newly unlocked achievements, and closing
 * it hides the marks after a short wait. The manager reaches its cards through achievementItems,
 * so that list must be filled before the open and close handlers can have an effect.
 */
#include "ui/UI_AchievementsManager.h"

#include <fmt/format.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/TemplateHolder.h"

namespace {
using kinwell::engine::GameObject;
using Ach = MemoryManager_Addon_2_Achievements;
}  // namespace

// The order matters: old nodes go before new ones are added to the same holder, and the check can
// only count cards that exist.
void UI_AchievementsManager::InitProcess() {
  DeleteOldContents();
  CreateAchievementItems();
  CheckAchievementItems();
}

// Only the nodes are destroyed here; the references in achievementItems stay until
// CreateAchievementItems clears them. The two calls therefore belong together.
void UI_AchievementsManager::DeleteOldContents() {
  if (!itemsHolder) return;
  auto* scene = kinwell::engine::ActiveScene();
  for (auto& child : itemsHolder->children)
    if (scene) scene->Destroy(child.get());
}

void UI_AchievementsManager::CreateAchievementItems() {
  // Cleared ahead of the early return, so a panel with no templates ends up with an empty list and
  // InitProcess then shows 0 of 0.
  achievementItems.clear();
  TemplateHolder* holder = templates;
  if (!holder || !itemsHolder) {
    kinwell::engine::Log().Warning("Achievements panel: no template holder or items holder");
    return;
  }
  for (const auto& entry : AchievementsCatalogue::Current()) {
    GameObject* node = holder->Create(holder->achievementItem, itemsHolder);
    auto* item = node ? node->GetComponentInChildren<AchievementItem>() : nullptr;
    // A copy without the item component is passed over and does not count in the total.
    if (!item) continue;
    node->scale = {1, 1};
    item->SetValues(entry);
    achievementItems.push_back(item);
  }
}

// One pass both repaints the cards and counts them, as CheckAchievementState returns true for an
// unlocked one. With 17 cards and 5 unlocked the texts become "5" and "17"; a hidden achievement
// is part of the 17.
void UI_AchievementsManager::CheckAchievementItems() {
  int unlocked = 0;
  for (auto& item : achievementItems)
    if (item->CheckAchievementState()) ++unlocked;
  if (achievementsCounterStartTxt && achievementsCounterStartTxt->text)
    achievementsCounterStartTxt->text->text = fmt::format("{0}", unlocked);
  if (achievementsCounterEndTxt && achievementsCounterEndTxt->text)
    achievementsCounterEndTxt->text->text = fmt::format("{0}", achievementItems.size());
}

// Run InitProcess first: a type that has no card gets no mark, yet it is cleared from the list
// with the others.
void UI_AchievementsManager::OnPanelOpen_InitUncheckedAchievements() {
  MemoryManager_Core::GetAllUncheckedAchievements();
  if (MemoryManager_Core::achievementsUnchecked.empty()) return;
  for (AchievementSpecified type : MemoryManager_Core::achievementsUnchecked)
    if (auto* item = GetAchievementItemByAchievementType(type))
      item->AchievementsPanelOpened_SetUnlocked();
  // The loop above reads this list, so it is emptied only once the marks are set.
  MemoryManager_Core::achievementsUnchecked.clear();
  MemoryManager_Core::SetAllUncheckedAchievements_stringRaw("");
}

// Each card hides its own mark after a delay, so the marks do not vanish the moment the panel
// starts to close.
void UI_AchievementsManager::OnPanelClose() {
  for (auto& item : achievementItems) item->DisableExclMark();
}

// Null when no card stands for the type; the first card wins if two do.
AchievementItem* UI_AchievementsManager::GetAchievementItemByAchievementType(
    AchievementSpecified achType) {
  for (auto& item : achievementItems)
    if (item->specified == achType) return item;
  return nullptr;
}

void AchievementItem::SetValues(const AchievementEntry& entry) {
  // The whole entry is kept because CheckAchievementState may replace the title and later needs
  // the description again.
  representedAchievement = entry;
  if (achievementImage && achievementImage->image)
    achievementImage->image->sprite = entry.achievementSprite;
  if (achievementTitle && achievementTitle->text) achievementTitle->text->text = entry.description;
  specified = entry.specified;
  // A new card starts without the mark; opening the panel turns it on where it is due.
  if (achievementRecievedMark) achievementRecievedMark->SetActive(false);
}

// Reads the progress afresh on each call. The digit at the end of a type is the tier passed to its
// getter, so PassedWeeks_2 asks for tier 2. A new achievement needs its own case here, or it stays
// locked.
AchievementItem::AchievementState AchievementItem::GetAchievementState() const {
  using S = AchievementSpecified;
  // Only the value 1 unlocks; 0, 2 or a negative number all give Locked.
  auto flag = [](int value) {
    return value == 1 ? AchievementState::Unlocked : AchievementState::Locked;
  };
  switch (specified) {
    case S::Endorphins_1:
      return flag(Ach::GetEndorphinsAchievement(1));
    case S::Endorphins_2:
      return flag(Ach::GetEndorphinsAchievement(2));
    case S::Endorphins_3:
      return flag(Ach::GetEndorphinsAchievement(3));
    case S::PassedWeeks_1:
      return flag(Ach::GetPassedWeeksAchievement(1));
    case S::PassedWeeks_2:
      return flag(Ach::GetPassedWeeksAchievement(2));
    case S::PassedWeeks_3:
      return flag(Ach::GetPassedWeeksAchievement(3));
    case S::CompletedTasks_1:
      return flag(Ach::GetCompletedTasksAchievement(1));
    case S::CompletedTasks_2:
      return flag(Ach::GetCompletedTasksAchievement(2));
    case S::CompletedTasks_3:
      return flag(Ach::GetCompletedTasksAchievement(3));
    case S::CommitedHugs_1:
      return flag(Ach::GetHugsCommitedAchievement(1));
    case S::CommitedHugs_2:
      return flag(Ach::GetHugsCommitedAchievement(2));
    case S::CommitedHugs_3:
      return flag(Ach::GetHugsCommitedAchievement(3));
    case S::LevelsReached_1:
      return flag(Ach::GetLevelsReachedAchievement(1));
    case S::LevelsReached_2:
      return flag(Ach::GetLevelsReachedAchievement(2));
    case S::LevelsReached_3:
      return flag(Ach::GetLevelsReachedAchievement(3));
    // The one achievement that is Hidden instead of Locked until it is earned, so its title does
    // not give the goal away.
    case S::HugAllTypes:
      return Ach::GetHugAllTypesAchievement() == 1 ? AchievementState::Unlocked
                                                   : AchievementState::Hidden;
    case S::LogIntoApp7days:
      return flag(Ach::GetEnterWeekInARowAchievement());
    default:
      return AchievementState::Locked;
  }
}

// Repaints the card from its current state and tells the caller whether it is unlocked. A hidden
// card shares the locked tint and the "Locked" text; only its title differs.
bool AchievementItem::CheckAchievementState() {
  const AchievementState s = GetAchievementState();
  if (achievementImage && achievementImage->image)
    achievementImage->image->color =
        s == AchievementState::Unlocked ? "#ffffff" : achievementLocked;
  // Written on every check, so the real description replaces "hidden.." as soon as the achievement
  // is unlocked.
  if (achievementTitle && achievementTitle->text)
    achievementTitle->text->text =
        s == AchievementState::Hidden ? "hidden.." : representedAchievement.description;
  if (achievementStateTxt) {
    const bool unlocked = s == AchievementState::Unlocked;
    achievementStateTxt->SetText(unlocked ? "Unlocked" : "Locked");
    achievementStateTxt->cssClass = unlocked ? "ach-state unlocked" : "ach-state locked";
  }
  return s == AchievementState::Unlocked;
}

void AchievementItem::AchievementsPanelOpened_SetUnlocked() {
  // A hide still pending from the last closing must not take the new mark away.
  if (hideMark_) CancelInvoke(hideMark_);
  // Reset even when the card has no mark node, so the id never names a cancelled hide. For
  // example, if the panel closes and opens again 0.3 seconds later, the hide due at 0.5 seconds no
  // longer comes.
  hideMark_ = 0;
  if (!achievementRecievedMark) return;
  achievementRecievedMark->scale = {1, 1};
  achievementRecievedMark->SetActive(true);
}

// Cancelling first keeps at most one hide waiting per card; a second close starts the wait again
// from the beginning.
void AchievementItem::DisableExclMark() {
  if (hideMark_) CancelInvoke(hideMark_);
  hideMark_ = Invoke([this] { Invokable_DisableMark(); }, kMarkHideSeconds);
}

void AchievementItem::Invokable_DisableMark() {
  // The hide has now run, so its id is dropped and a later opening has nothing to cancel.
  hideMark_ = 0;
  if (achievementRecievedMark) achievementRecievedMark->SetActive(false);
}

void AchievementItem::Invokable_ScaleMarkOut() {
  if (scaleOut) scaleOut->Restart();
}

// The delete and create steps are not offered as actions; by name they are reached through
// InitProcess, which keeps them in order.
KINWELL_CLASS_TABLE(
    UI_AchievementsManager,
    .Ref("itemsHolder", &UI_AchievementsManager::itemsHolder)
        .Ref("templates", &UI_AchievementsManager::templates)
        .Ref("achievementsCounterStartTxt", &UI_AchievementsManager::achievementsCounterStartTxt)
        .Ref("achievementsCounterEndTxt", &UI_AchievementsManager::achievementsCounterEndTxt)
        .Action("InitProcess", &UI_AchievementsManager::InitProcess)
        .Action("CheckAchievementItems", &UI_AchievementsManager::CheckAchievementItems)
        .Action("OnPanelOpen_InitUncheckedAchievements",
                &UI_AchievementsManager::OnPanelOpen_InitUncheckedAchievements)
        .Action("OnPanelClose", &UI_AchievementsManager::OnPanelClose))

KINWELL_CLASS_TABLE(AchievementItem,
                    .Field("specified", &AchievementItem::specified)
                        .Field("state", &AchievementItem::state)
                        .Field("achievementLocked", &AchievementItem::achievementLocked)
                        .Ref("achievementImage", &AchievementItem::achievementImage)
                        .Ref("achievementTitle", &AchievementItem::achievementTitle)
                        .Ref("achievementStateTxt", &AchievementItem::achievementStateTxt)
                        .Ref("achievementRecievedMark", &AchievementItem::achievementRecievedMark)
                        .Ref("scaleOut", &AchievementItem::scaleOut)
                        .Action("DisableExclMark", &AchievementItem::DisableExclMark)
                        .Action("Invokable_DisableMark", &AchievementItem::Invokable_DisableMark)
                        .Action("Invokable_ScaleMarkOut", &AchievementItem::Invokable_ScaleMarkOut))
