/*
 * Holds the state of the sheet on which one sub-task of a complex task is put together: a
 * relationship with its label and avatar, and a hug count. Person cards report to it through
 * DeselectAllExceptGivenItem and OnSelected_HandleHugPerson. UI_CreateCTask shows the sheet and
 * calls SetDefaultData at each opening.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"
#include "model/Enums.h"
#include "ui/PersonCardPicker.h"
#include "ui/TemplateHolder.h"

class UI_HugPersonItem;
class IconChoiceManager;
class UI_CreateCTask;

// The sub-task editor sheet of complex task creation: whom to hug and how many times.
class UI_CTask_AddSubTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_CTask_AddSubTask)
 public:
  using Node = kinwell::engine::GameObject;
  // The starting count of 5 lies inside the range of 1 to 15 set by the two limits below.
  static constexpr int kDefaultReps = 5;
  static constexpr int kMinReps = 1;
  static constexpr int kMaxReps = 15;

  HugPerson chosenHugPerson = HugPerson::None;
  std::string chosenHugPersonLabel;
  int amountOfReps = kDefaultReps;
  PersonIconById personIconById;
  kinwell::engine::Ref<UI_HugPersonItem> lastHugPersonItemSelected;
  PersonCardPicker cards;

  kinwell::engine::Ref<Node> cardsHolder;
  kinwell::engine::Ref<TemplateHolder> templates;
  // A card belonging to this sheet opens the avatar chooser through this reference.
  kinwell::engine::Ref<IconChoiceManager> iconChoice;
  kinwell::engine::Ref<UI_CreateCTask> createCTask;
  kinwell::engine::Ref<Node> hugPersonScrollRect;
  kinwell::engine::Ref<Node> repsChosenTxt;
  kinwell::engine::Ref<Node> repsAmountSliderManager;

  void Awake() override;
  void SetDefaultData();
  void InitCards();
  void InitAmountsSlider();
  void SortCardsAndSetLastUsedIcons(bool assignLastUsedIcons);
  // A card passes itself as the last argument, both on a tap and on its initial selection; only
  // the tap clears the other cards first.
  void OnSelected_HandleHugPerson(HugPerson choice, const PersonIconById& personIconById,
                                  UI_HugPersonItem* hugPersonItemSelected);
  void DeselectAllExceptGivenItem(UI_HugPersonItem* item);
  UI_HugPersonItem* GetProperCardByHugType(int hugType);
  void InputField_HandleAmountOfReps(float amount);
  void InputField_HandlePersonLabel(const std::string& label);
  void OnClick_AmountOfReps_Plus();
  void OnClick_AmountOfReps_Minus();
  void OnClick_CancelSubTask();
  void OnClick_AddSubTask();
  void IconSelected(const PersonIconById& personById, const std::string& newLabel);
  void ScrollToLeft();
  void ScrollToRight();
  void ScrollToTop();
  void ScrollToBottom();

 private:
  bool closed_ = false;  // added or cancelled since the sheet opened
  void ShowReps();
};
