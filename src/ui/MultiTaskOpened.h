#pragma once
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/object.h"
#include "model/ClassCollection.h"

class C_TaskItem;
class TemplateHolder;
class UI_Fetcher;
class UI_Manager;
class UI_UndoBar;

// The opened complex task: one row per sub-task, each with its own hug button.
class MultiTaskOpened : public kinwell::engine::Component {
  KINWELL_COMPONENT(MultiTaskOpened)
 public:
  using Node = kinwell::engine::GameObject;

  std::shared_ptr<ComplexTask> currentComplexTask;
  kinwell::engine::Ref<C_TaskItem> underlyingItem;

  kinwell::engine::Ref<Node> complexTaskOpenedPanel;
  kinwell::engine::Ref<Node> componentsHolder;
  kinwell::engine::Ref<Node> taskTimeRemaining;
  kinwell::engine::Ref<Node> defaultTaskName;
  kinwell::engine::Ref<Node> customTaskName;
  kinwell::engine::Ref<Node> multiTaskBlockingPanel;
  kinwell::engine::Ref<Node> closeMultiTaskBtn;
  kinwell::engine::Ref<kinwell::engine::Animation> complexTaskOpenAnim;
  kinwell::engine::Ref<kinwell::engine::Animation> complexTaskCloseAnim;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_Manager> mainScreen;
  kinwell::engine::Ref<UI_Fetcher> layoutAdapter;
  kinwell::engine::Ref<UI_UndoBar> undoBar;

  void Awake() override;
  void OpenComplexTask(const std::shared_ptr<ComplexTask>& complexTask, C_TaskItem* underlyingItem);
  void OnClick_CloseCTaskInspectionPanel();
  void CheckComplexTaskCompleted();
  void UpdateComplexTask();
  // The days and hours left, counted again from now (the app's minute tick).
  void RefreshTimeLeft();
  // The card that shows the opened task now. When the list was rebuilt under the open panel
  // the panel follows the task to its new card and that card's record; when no card shows
  // the task any more the panel closes and this is null.
  C_TaskItem* FollowCard();

  static constexpr float kTabletRowScale = 1.15f;

 private:
  void Adopt(const std::shared_ptr<ComplexTask>& record);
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
  kinwell::engine::Ref<MultiTaskOpened> multiTaskOpened;

  kinwell::engine::Ref<Node> HugPersonImage;
  kinwell::engine::Ref<Node> PersonLabel;
  kinwell::engine::Ref<Node> HugsProgress;
  kinwell::engine::Ref<Node> PersonNameLabel;
  kinwell::engine::Ref<Node> PersonNameBackground;
  kinwell::engine::Ref<Node> btnAddHug;

  void SetValues(const std::shared_ptr<TaskToDo>& assignedTask, MultiTaskOpened* multiTaskOpened);
  void OnClick_AddHug();
};
