#pragma once
#include "engine/object.h"

class TaskToDo;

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
  void WaitForAWhile(float defaultTime);
  void MainButton_ToBackState();
  void MainButton_ToMainState();
  void MainButton_MoveOut();
  void PlayMainButtonPressedAnimation();
  void GoToIntro_4();
  void OnClick_OpenAchievements();
  void OnClick_CloseAchievements();
};
