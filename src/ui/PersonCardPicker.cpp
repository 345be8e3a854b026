/*
 * Fills a holder with person cards made from a template, then sorts, names and selects those cards
 * by recent use. Build has to run first, because it records the holder and the cards the other
 * methods read. Arrange takes its order from MM and moves rows with the help of Place and
 * LiveRowIndex. Both leave children marked for destruction out of their counts, so rows that Build
 * cleared do not shift the new ones.
 */
#include "ui/PersonCardPicker.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CTask_AddSubTask.h"
#include "ui/UI_CreateTask.h"

using kinwell::engine::GameObject;
using kinwell::engine::Log;

template <typename Owner>
void PersonCardPicker::Build(GameObject* holder, Owner* owner, TaskType type) {
  // The card list is emptied before the checks, so after a failed Build CardFor finds nothing
  // instead of an old card.
  cards.clear();
  holder_ = holder;
  TemplateHolder* templates = owner ? owner->templates.get() : nullptr;
  auto* scene = kinwell::engine::ActiveScene();
  if (!holder || !templates || !templates->HugPersonChoiceItem || !scene) {
    Log().Error("The creation screen cannot build its person cards");
    return;
  }
  taskui::DestroyChildren(holder);
  for (int i = 0; i < kCards; ++i) {
    GameObject* obj = scene->Instantiate(templates->HugPersonChoiceItem, holder);
    auto* card = obj ? obj->GetComponentInChildren<UI_HugPersonItem>() : nullptr;
    if (!card) continue;
    obj->scale = {1, 1};
    card->appliedTaskType = type;
    cards.push_back(card);
    card->InitCard(owner, i, "");
  }
}
// The template body lives in this .cpp, so a further owner type needs its own instantiation line
// here or its calls will not link.
template void PersonCardPicker::Build(GameObject*, UI_CreateTask*, TaskType);
template void PersonCardPicker::Build(GameObject*, UI_CTask_AddSubTask*, TaskType);

namespace {
// The sibling index of the holder's `place`-th live row, or -1 past the last one.
int LiveRowIndex(const GameObject& holder, int place) {
  // With two dying rows ahead of A and B, place 1 gives sibling index 3.
  int live = 0;
  for (size_t i = 0; i < holder.children.size(); ++i) {
    if (holder.children[i]->markedForDestroy) continue;
    if (live++ == place) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

HugPerson PersonCardPicker::Arrange(bool showAvatars, bool selectFirst) {
  MM::GetLastUsedPeopleToList();
  // A copy, so the loop and the selection below work from the same order even if the recorded list
  // changes meanwhile.
  const std::vector<int32_t> order = MM::LastRecordedUsedPeople;
  GameObject* holder = holder_;
  int place = 0;
  for (int32_t rel : order) {
    UI_HugPersonItem* card = CardFor(rel);
    if (!card) continue;
    GameObject* row = card->gameObject;
    // A relationship recorded twice keeps the place it got first.
    if (holder && row && row->parent == holder && Place(card) >= place) {
      const int to = LiveRowIndex(*holder, place);
      if (to >= 0) row->SetSiblingIndex(to);
    }
    ++place;
    card->ChangeSelectedName(MM::GetHugPersonLastLabel(static_cast<HugPerson>(rel)));
  }
  if (showAvatars)
    for (auto& card : cards)
      if (card) card->ShowStoredAvatar();
  // From here on the order has a front entry. That relationship is returned even when no card
  // stands for it and nothing could be selected.
  if (order.empty()) return HugPerson::None;
  if (selectFirst)
    if (UI_HugPersonItem* first = CardFor(order.front())) {
      DeselectAllExcept(first);
      first->InitialSelection();
    }
  return static_cast<HugPerson>(order.front());
}

UI_HugPersonItem* PersonCardPicker::CardFor(int hugType) const {
  for (const auto& card : cards)
    if (card && static_cast<int>(card->assignedHugPerson) == hugType) return card;
  return nullptr;
}

void PersonCardPicker::DeselectAllExcept(const UI_HugPersonItem* item) {
  for (auto& card : cards)
    if (card && card != item) card->SetItemSelected(false);
}

int PersonCardPicker::Place(const UI_HugPersonItem* card) const {
  GameObject* holder = holder_;
  if (!holder || !card) return -1;
  // With one dying row ahead of A and B, B has place 1 although its sibling index is 2.
  int i = 0;
  for (const auto& k : holder->children) {
    if (k.get() == card->gameObject) return i;
    if (!k->markedForDestroy) ++i;
  }
  return -1;
}
