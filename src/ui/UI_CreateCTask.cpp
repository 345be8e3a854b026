/*
 * Collects sub-tasks, a last day and an optional name, and turns them into one stored complex
 * task. Sub-tasks arrive from the editor sheet through AddSubTaskAndClosePanel, and the visible
 * list is rebuilt from the subTasks vector after each addition. The day slider's value picks an
 * entry of days, which becomes expirationDate. SetDefaultData has to run at each opening, since it
 * empties the earlier choices and re-arms the create button.
 */
#include "ui/UI_CreateCTask.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "engine/text.h"
#include "model/MemoryManager_Core.h"
#include "ui/Cues.h"
#include "ui/IconChoiceManager.h"
#include "ui/RepresentedSubTask.h"
#include "ui/Screens.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_CTask_AddSubTask.h"
#include "ui/UI_Manager.h"

using kinwell::engine::DateTime;
using kinwell::engine::TimeSpan;

namespace {}  // namespace

// The days are built first because SetDefaultData picks the preset day out of them.
void UI_CreateCTask::Awake() {
  InitCalendarDays();
  SetDefaultData();
}

// The thirty days are made with the screen, and again at an opening on a later date.
void UI_CreateCTask::InitCalendarDays() {
  // A node without a slider gets one here, since SetDefaultData later writes the preset day to it.
  if (chosenDateSliderManager && !chosenDateSliderManager->slider)
    chosenDateSliderManager->slider.emplace();
  days = taskui::OfferDays(kDaysOffered, kDeadlineInDay, chosenDateSliderManager, daysChoiceMinDay,
                           daysChoiceMaxDay);
}

void UI_CreateCTask::SetDefaultData() {
  created_ = false;
  subTasks.clear();
  chosenTaskName.clear();
  UpdateSubTasksList();
  taskui::SetText(taskName, strDefaultName);
  if (taskui::DaysAreStale(days, kDeadlineInDay)) InitCalendarDays();
  // The slider is set without notifying, so the call below applies the choice; it also picks a day
  // when there is no slider.
  if (chosenDateSliderManager && chosenDateSliderManager->slider)
    chosenDateSliderManager->slider->SetValueWithoutNotify(kPresetDay);
  DayChoice_OnValueChanged(kPresetDay);
}

// When ChooseDay returns null, expirationDate keeps its earlier value.
void UI_CreateCTask::DayChoice_OnValueChanged(float newValue) {
  if (const auto* day = taskui::ChooseDay(days, newValue, daysChoiceChosenDay))
    expirationDate = *day;
}

void UI_CreateCTask::OnClick_EditTaskName() {
  if (nameTask) nameTask->OpenNameTaskPanel(TaskType::ComplexTask);
}

void UI_CreateCTask::InputField_HandleTaskName(const std::string& typed) {
  // A name of spaces only counts as none.
  const std::string name = kinwell::engine::TrimSpaces(typed);
  // The stored name stays empty when nothing was typed; the default text is only displayed.
  chosenTaskName = name;
  taskui::SetText(taskName, name.empty() ? strDefaultName : name);
}

// Hiding waits 0.35 seconds so that the closing animation can be seen. A pending hide is cancelled
// first: a sheet closed and opened again 0.2 seconds later would otherwise vanish 0.15 seconds
// after that.
void UI_CreateCTask::ShowSheet(bool on) {
  CancelInvoke(sheetHide_);
  sheetHide_ = 0;
  kinwell::engine::Ref<kinwell::engine::GameObject> sheet =
      addSubTask_open ? addSubTask_open->gameObject : nullptr;
  if (on) taskui::Show(sheet, true);
  else if (sheet) sheetHide_ = Invoke([sheet] { taskui::Show(sheet, false); }, kSheetCloseSeconds);
}

// The blocking panel stays up until SheetClosing removes it, so an opening has to end in
// CloseAddSubTaskPanel or AddSubTaskAndClosePanel.
void UI_CreateCTask::OpenAddSubTaskPanel() {
  ShowSheet(true);
  taskui::Show(clickBlockingPanel, true);
  if (addSubTask_open) addSubTask_open->Restart();
  BlockInput(mainScreen);
  if (addSubTask) addSubTask->SetDefaultData();
}

void UI_CreateCTask::SheetClosing() {
  taskui::Show(clickBlockingPanel, false);
  if (addSubTask_close) addSubTask_close->Restart();
  ShowSheet(false);
  BlockInput(mainScreen);
}

void UI_CreateCTask::CloseAddSubTaskPanel() { SheetClosing(); }

// A null sub-task closes the sheet and adds nothing to the vector.
void UI_CreateCTask::AddSubTaskAndClosePanel(const std::shared_ptr<TaskToDo>& subTask) {
  SheetClosing();
  if (subTask) subTasks.push_back(subTask);
  UpdateSubTasksList();
}

void UI_CreateCTask::UpdateSubTasksList() {
  taskui::DestroyChildren(subTasksHolder);
  auto* scene = kinwell::engine::ActiveScene();
  // The old children have been destroyed by now, so without templates or a scene the list stays
  // empty.
  if (!templates || !scene || !subTasksHolder) return;
  if (auto* add = scene->Instantiate(templates->AddSubTaskButton, subTasksHolder))
    if (auto* btn = add->GetComponentInChildren<AddSubTaskBtn>()) btn->screen = this;
  for (const auto& sub : subTasks) {
    auto* node = scene->Instantiate(templates->DisplayedSubTask, subTasksHolder);
    if (!node) continue;
    if (auto* row = node->GetComponentInChildren<RepresentedSubTask>()) {
      row->templates = templates;
      // The row gets a pointer to this screen's own vector, not a copy, so a change made through
      // it reaches the live list.
      row->SetValues(sub, &subTasks);
    }
  }
}

void UI_CreateCTask::OnClick_CreateComplexTask() {
  // A second tap while the screen slides out would make a second task sharing these very
  // sub-task records; the next opening re-arms the button.
  if (created_) return;
  // Two sub-tasks are refused and three pass. created_ is still false here, so the button works
  // again once more have been added.
  if (subTasks.size() < static_cast<size_t>(kMinSubTasks)) {
    Screens::ShowModal("", strTooFewSubTasks, NotificationType::Error);
    MM::Log(strTooFewSubTasks);
    Cues::ButtonClick();
    return;
  }
  const std::string taskID = MM::GetUniqueComplexTaskID();
  const std::string start = kinwell::engine::Now().ToStored();
  // The last second of the chosen day.
  const std::string end = (expirationDate.Date() + kDeadlineInDay).ToStored();
  created_ = true;
  MM::SaveComplexTask(ComplexTask(taskID, start, end, subTasks, chosenTaskName));
  MM::UpdateAllTasks();
  if (mainScreen) {
    mainScreen->OnComplexTaskCreated();
    // The task is read back by its ID so that the list shows what was stored; if it is not found,
    // no item is added.
    if (auto stored = MM::GetComplexTask(taskID)) mainScreen->UpdateTasksListWithNewItem(*stored);
  }
}

// UpdateSubTasksList sets screen right after making the button; without it a tap gives its cues
// but opens no sheet.
void AddSubTaskBtn::OnClick_AddSubTask() {
  Cues::ButtonClick();
  Cues::ShowBottomView();
  if (screen) screen->OpenAddSubTaskPanel();
}

// The quoted names are separate from the C++ ones: renaming a member leaves its string as it was.
KINWELL_CLASS_TABLE(
    UI_CreateCTask,
    .Field("chosenTaskName", &UI_CreateCTask::chosenTaskName)
        .Ref("templates", &UI_CreateCTask::templates)
        .Ref("mainScreen", &UI_CreateCTask::mainScreen)
        .Ref("nameTask", &UI_CreateCTask::nameTask)
        .Ref("addSubTask", &UI_CreateCTask::addSubTask)
        .Ref("taskName", &UI_CreateCTask::taskName)
        .Ref("chosenDateSliderManager", &UI_CreateCTask::chosenDateSliderManager)
        .Ref("daysChoiceMinDay", &UI_CreateCTask::daysChoiceMinDay)
        .Ref("daysChoiceMaxDay", &UI_CreateCTask::daysChoiceMaxDay)
        .Ref("daysChoiceChosenDay", &UI_CreateCTask::daysChoiceChosenDay)
        .Ref("subTasksHolder", &UI_CreateCTask::subTasksHolder)
        .Ref("clickBlockingPanel", &UI_CreateCTask::clickBlockingPanel)
        .Ref("addSubTask_open", &UI_CreateCTask::addSubTask_open)
        .Ref("addSubTask_close", &UI_CreateCTask::addSubTask_close)
        .Action("SetDefaultData", &UI_CreateCTask::SetDefaultData)
        .Action("InitCalendarDays", &UI_CreateCTask::InitCalendarDays)
        .Action("DayChoice_OnValueChanged", &UI_CreateCTask::DayChoice_OnValueChanged)
        .Action("OnClick_EditTaskName", &UI_CreateCTask::OnClick_EditTaskName)
        .Action("InputField_HandleTaskName", &UI_CreateCTask::InputField_HandleTaskName)
        .Action("OpenAddSubTaskPanel", &UI_CreateCTask::OpenAddSubTaskPanel)
        .Action("CloseAddSubTaskPanel", &UI_CreateCTask::CloseAddSubTaskPanel)
        .Action("UpdateSubTasksList", &UI_CreateCTask::UpdateSubTasksList)
        .Action("OnClick_CreateComplexTask", &UI_CreateCTask::OnClick_CreateComplexTask))
KINWELL_CLASS_TABLE(AddSubTaskBtn,
                    .Action("OnClick_AddSubTask", &AddSubTaskBtn::OnClick_AddSubTask))
