#pragma once
#include "engine/object.h"

class TaskToDo;
class ComplexTask;

// The main screen and its task list.
class UI_Manager : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Manager)
 public:
  void UpdateTasksList();
  void CheckUncheckedAchievements();
  void StartIntroProcess();
  void MainButton_MoveIn();
  void UpdateTasksListWithNewItem(const TaskToDo& newSimpleTask);
  void OnAnyTaskCompleted();

  // Stand-ins for the complex task screens until the main screen lands.
  kinwell::engine::GameObject* MP_scrollViewHolder = nullptr;
  void UpdateTasksListWithNewItem(const ComplexTask& newComplexTask);
  void CheckCreateTaskPanel();
  void Create_CreateTaskPanel_WithAnimation();
  void WaitForAWhile(float defaultTime);
  void OnClick_OpenSubchoiceCreateTask();
  void OnClick_OpenCreateCTaskPanel();
  void OnClick_CloseCreateCTaskPanel();
  void OnComplexTaskCreated();
};
