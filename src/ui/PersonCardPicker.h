#pragma once
// The row of person cards both creation screens offer: one card per relationship, in the
// order people were last hugged.
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"
#include "model/Enums.h"

class UI_HugPersonItem;
class UI_CreateTask;
class UI_CTask_AddSubTask;

class PersonCardPicker {
 public:
  static constexpr int kCards = 11;

  std::vector<kinwell::engine::Ref<UI_HugPersonItem>> cards;

  // Replaces whatever `holder` shows by a fresh card per relationship for `owner`.
  template <typename Owner>
  void Build(kinwell::engine::GameObject* holder, Owner* owner, TaskType type);
  // Moves the cards to the recorded order of use among the holder's live rows (rows on their
  // way out do not count as places) and names them with their last labels; `showAvatars`
  // shows each card's stored avatar, `selectFirst` selects the card used last. Returns the
  // relationship used last, None when no one was.
  HugPerson Arrange(bool showAvatars, bool selectFirst);
  UI_HugPersonItem* CardFor(int hugType) const;
  void DeselectAllExcept(const UI_HugPersonItem* item);
  // The card's place among the holder's live rows, -1 when it is not there.
  int Place(const UI_HugPersonItem* card) const;

 private:
  kinwell::engine::Ref<kinwell::engine::GameObject> holder_;
  // The new cards made under `holder` (after clearing it); null when it has no template.
  std::vector<UI_HugPersonItem*> MakeCards(kinwell::engine::GameObject* holder, TaskType type);
};
