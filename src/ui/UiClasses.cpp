/*
 * Keeps one list of UI controller classes and expands it twice: at file scope for the class
 * tables, then inside the registration function to add them to the registry it is given. Both
 * expansions use the same list, so a new name takes part in both at once.
 */
#include "ui/UiClasses.h"

#include "engine/binding.h"

// Every class of this folder that a layout, a script or the web UI names; a new controller
// is added here.
#define KINWELL_UI_CLASSES(X)  \
  X(AchievementItem)           \
  X(AddSubTaskBtn)             \
  X(AvatarChoiceItem)          \
  X(C_TaskItem)                \
  X(CreateTaskPanel)           \
  X(DataBoxes)                 \
  X(DestroyIt)                 \
  X(DisplayedSubTask)          \
  X(ExpGainPanel)              \
  X(GenderChoice)              \
  X(IconChoiceElement)         \
  X(IconChoiceManager)         \
  X(IntroIconChoice)           \
  X(LevelUpPanel)              \
  X(LoadingScreen)             \
  X(MTaskSubItem)              \
  X(MultiTaskOpened)           \
  X(NotificationModalWindow)   \
  X(PageSwiper)                \
  X(PageSwiper_InteractiveDot) \
  X(RecentHugsManager)         \
  X(RepresentedSubTask)        \
  X(TaskListViewItem)          \
  X(TemplateHolder)            \
  X(TextPanel)                 \
  X(UIRectAnchorInit)          \
  X(UI_AchievementsManager)    \
  X(UI_CTask_AddSubTask)       \
  X(UI_CalendarButton)         \
  X(UI_CalendarDate)           \
  X(UI_CreateCTask)            \
  X(UI_CreateTask)             \
  X(UI_Endorphins)             \
  X(UI_Fetcher)                \
  X(UI_History)                \
  X(UI_HugPersonItem)          \
  X(UI_Manager)                \
  X(UI_NameTask)               \
  X(UI_PanelsManager)          \
  X(UI_ProfilePage)            \
  X(UI_UndoBar)                \
  X(UI_WeekTask)               \
  X(WeekTaskBox)

// The list puts nothing between its entries, so a macro passed to it has to bring its own
// semicolon or other ending.
KINWELL_UI_CLASSES(KINWELL_DECLARE_CLASS_TABLE)

void RegisterUiClasses(kinwell::engine::ClassRegistry& registry) {
  // Nothing here names the parameter except what the macro expands to, so renaming registry means
  // checking that macro too.
  KINWELL_UI_CLASSES(KINWELL_ADD_CLASS_TABLE)
}
