#pragma once
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/ClassCollection.h"

class C_TaskItem;

// The opened complex task: one row per sub-task, each with its own hug button.
class MultiTaskOpened : public kinwell::engine::Component {
  KINWELL_COMPONENT(MultiTaskOpened)
 public:
  using Node = kinwell::engine::GameObject;

  std::shared_ptr<ComplexTask> currentComplexTask;
  C_TaskItem* underlyingItem = nullptr;

  Node* complexTaskOpenedPanel = nullptr;
  Node* componentsHolder = nullptr;
  Node* taskTimeRemaining = nullptr;
  Node* defaultTaskName = nullptr;
  Node* customTaskName = nullptr;
  Node* multiTaskBlockingPanel = nullptr;
  Node* closeMultiTaskBtn = nullptr;
  kinwell::engine::Animation* complexTaskOpenAnim = nullptr;
  kinwell::engine::Animation* complexTaskCloseAnim = nullptr;

  void Awake() override;
  void OpenComplexTask(const std::shared_ptr<ComplexTask>& complexTask, C_TaskItem* underlyingItem);
  void OnClick_CloseCTaskInspectionPanel();
  void CheckComplexTaskCompleted();
  void UpdateComplexTask();
  // The days and hours left, counted again from now (the app's minute tick).
  void RefreshTimeLeft();

  static constexpr float kTabletRowScale = 1.15f;

 private:
  // The task whose completion already ran: rows filled afterwards, or the task opened again
  // while its card leaves, must not pay the rewards a second time.
  std::string completedTaskID_;
};

// One row of the opened complex task.
class MTaskSubItem : public kinwell::engine::Component {
  KINWELL_COMPONENT(MTaskSubItem)
 public:
  using Node = kinwell::engine::GameObject;

  std::shared_ptr<TaskToDo> assignedTask;
  MultiTaskOpened* multiTaskOpened = nullptr;

  Node* HugPersonImage = nullptr;
  Node* PersonLabel = nullptr;
  Node* HugsProgress = nullptr;
  Node* PersonNameLabel = nullptr;
  Node* PersonNameBackground = nullptr;
  Node* btnAddHug = nullptr;

  void SetValues(const std::shared_ptr<TaskToDo>& assignedTask, MultiTaskOpened* multiTaskOpened);
  void OnClick_AddHug();
};
