#pragma once
#include <memory>
#include <vector>

#include "engine/animation.h"
#include "engine/loop.h"
#include "engine/object.h"
#include "model/ClassCollection.h"

// A sub-task row of the creation screen, with its delete panel.
class RepresentedSubTask : public kinwell::engine::Component {
  KINWELL_COMPONENT(RepresentedSubTask)
 public:
  using Node = kinwell::engine::GameObject;

  std::shared_ptr<TaskToDo> assignedTask;
  std::vector<std::shared_ptr<TaskToDo>>* parentHoldingList = nullptr;
  bool usePersonLabel = false;
  bool deletePanelOpened = false;
  bool oneTimeDeleted = false;  // true while the row can still be deleted
  float delayBetweenAnimations = 1.8f, delayBeforeDestruction = 0.4f;

  Node* PersonImage = nullptr;
  Node* PersonToHug = nullptr;
  Node* RepsAmount = nullptr;
  Node* labelPanel = nullptr;
  Node* personLabelTxt = nullptr;
  Node* DeletePanel = nullptr;
  Node* DeleteButton = nullptr;
  Node* deletePersonCoverSprite = nullptr;
  kinwell::engine::Animation* closeBtnAnimation = nullptr;
  kinwell::engine::Animation* labelAnimation_open = nullptr;
  kinwell::engine::Animation* labelAnimation_close = nullptr;
  kinwell::engine::Animation* shrinkMainPanel = nullptr;
  kinwell::engine::Animation* swipeOutAnimation = nullptr;

  void SetValues(const std::shared_ptr<TaskToDo>& subTask,
                 std::vector<std::shared_ptr<TaskToDo>>* holdingList);
  void OnClick_ClickOnTask();
  void OnClick_DeleteTask();
  void StartShrinkProcess();

 private:
  kinwell::engine::Routine ShrinkRoutine();
};
