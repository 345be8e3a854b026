/*
 * Declares the row component, which shares ownership of its task but only points at the list that
 * holds it. The screen sets templates and then calls SetValues, and the click handlers work on
 * what was stored there.
 */
#pragma once
#include <memory>
#include <vector>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "model/ClassCollection.h"

class TemplateHolder;

// A sub-task row of the creation screen, with its delete panel.
class RepresentedSubTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(RepresentedSubTask)
 public:
  using Node = kinwell::engine::GameObject;

  std::shared_ptr<TaskToDo> assignedTask;
  // Not owned: the list must outlive any click on the delete button. Null means there is no list
  // to erase from, and the row just shrinks away.
  std::vector<std::shared_ptr<TaskToDo>>* parentHoldingList = nullptr;
  // Set once the task has a label; without it the label animations are skipped.
  bool usePersonLabel = false;
  bool deletePanelOpened = false;
  bool oneTimeDeleted = false;  // true while the row can still be deleted
  // Seconds: the first runs from swipe to shrink, the second from shrink to destruction.
  float delayBetweenAnimations = 1.8f, delayBeforeDestruction = 0.4f;

  kinwell::engine::Ref<Node> PersonImage;
  kinwell::engine::Ref<Node> PersonToHug;
  kinwell::engine::Ref<Node> RepsAmount;
  kinwell::engine::Ref<Node> labelPanel;
  kinwell::engine::Ref<Node> personLabelTxt;
  kinwell::engine::Ref<Node> DeletePanel;
  kinwell::engine::Ref<Node> DeleteButton;
  kinwell::engine::Ref<Node> deletePersonCoverSprite;
  kinwell::engine::Ref<kinwell::engine::Animation> closeBtnAnimation;
  kinwell::engine::Ref<kinwell::engine::Animation> labelAnimation_open;
  kinwell::engine::Ref<kinwell::engine::Animation> labelAnimation_close;
  kinwell::engine::Ref<kinwell::engine::Animation> shrinkMainPanel;
  kinwell::engine::Ref<kinwell::engine::Animation> swipeOutAnimation;
  // Set by the screen that shows the row.
  kinwell::engine::Ref<TemplateHolder> templates;

  void SetValues(const std::shared_ptr<TaskToDo>& subTask,
                 std::vector<std::shared_ptr<TaskToDo>>* holdingList);
  void OnClick_ClickOnTask();
  void OnClick_DeleteTask();
  void StartShrinkProcess();

 private:
  kinwell::engine::Routine ShrinkRoutine();
};
