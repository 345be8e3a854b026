/*
 * Runs the main screen: the scrolling task list, the sheets over it, the main button, the intro
 * and the analytics switch. The list is a window over the tasks: dropped_ holds those above the
 * built rows and unbuilt_ those below, and Update moves tasks between the three as the scroll
 * position nears an end. Rows share the loaded records where there are any, so a hug shows without
 * a copy going stale. Sheet handlers block input, play an open or close animation and, where
 * needed, tell the sheet's component.
 */
#include "ui/UI_Manager.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "analytics/mediator/KinwellAnalyticsMediator.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/runtime.h"
#include "engine/widgets.h"
#include "game/Progress.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "ui/C_TaskItem.h"
#include "ui/CreateTaskPanel.h"
#include "ui/Cues.h"
#include "ui/GenderChoice.h"
#include "ui/IntroIconChoice.h"
#include "ui/MultiTaskOpened.h"
#include "ui/RecentHugsManager.h"
#include "ui/TaskListViewItem.h"
#include "ui/TemplateHolder.h"
#include "ui/UI_AchievementsManager.h"
#include "ui/UI_CreateCTask.h"
#include "ui/UI_CreateTask.h"
#include "ui/UI_ProfilePage.h"
#include "ui/WeekTaskBox.h"

using kinwell::engine::Backwards;
using kinwell::engine::GameObject;
using kinwell::engine::Log;
using kinwell::engine::Prefs;
using kinwell::engine::Restart;
using kinwell::engine::Show;

namespace {
// The loaded record of a task: a card shares it, so that hugs change it in place. Null when
// none is loaded (the task ended or was removed).
template <typename T, typename Id>
std::shared_ptr<T> Loaded(const std::vector<std::shared_ptr<T>>& list, const Id& id) {
  // A linear search in which the first match wins; null entries are passed over.
  for (const auto& t : list)
    if (t && t->taskID == id) return t;
  return nullptr;
}
}  // namespace

void UI_Manager::Awake() {
  // The achievements panel stays in the scene; only its animations move it.
  Show(achievementspanel, true);
  // Hidden until OnClick_OpenAchievements shows it; the close handler hides it again.
  Show(achievementsCloseBtn, false);
}

void UI_Manager::OnDestroy() {
  // buildDeferred captures this, so it must be gone before the object is; a later call would reach
  // a destroyed manager.
  if (auto* scene = kinwell::engine::ActiveScene()) scene->buildDeferred = nullptr;
}

// With nothing stored the default 1 counts as enabled, the same reading that OnGDRPOpened_Callback
// uses for the switch.
void UI_Manager::Start() {
  // Every creation handler has run by now, the analytics mediator's included, and no event
  // has been sent yet.
  ApplyAnalyticsConsent(Prefs().GetInt(strAnalytics, 1) > 0);
}

// --- the list --------------------------------------------------------------------------------

GameObject* UI_Manager::AddRow(const kinwell::engine::Template* tpl) {
  // Puts one new row under the list. Null means that nothing was made, so callers test the result
  // before they look for a card in it.
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !tpl || !MP_scrollViewHolder) {
    Log().Error("UI_Manager: a list row cannot be made (no template or no list)");
    return nullptr;
  }
  GameObject* row = scene->Instantiate(tpl, MP_scrollViewHolder);
  if (row) row->scale = {1, 1};
  return row;
}

// Missing templates are passed on as a null template, which AddRow reports. The row is returned
// even when no card is found in it.
GameObject* UI_Manager::AddSimpleTaskRow(std::shared_ptr<TaskToDo> task) {
  TemplateHolder* t = templates;
  GameObject* row = AddRow(t ? t->SimpleTaskP : nullptr);
  if (auto* card = row ? row->GetComponentInChildren<TaskListViewItem>() : nullptr)
    card->UpdateTaskUI(std::move(task));
  return row;
}

GameObject* UI_Manager::AddComplexTaskRow(std::shared_ptr<ComplexTask> task) {
  TemplateHolder* t = templates;
  GameObject* row = AddRow(t ? t->MultiTaskP : nullptr);
  if (auto* card = row ? row->GetComponentInChildren<C_TaskItem>() : nullptr)
    card->UpdateTaskUI(std::move(task));
  return row;
}

GameObject* UI_Manager::AddTaskRow(const ListTask& task) {
  // The std::get below throws on any other kind, so a third kind in ListTask would need a branch
  // of its own here.
  if (auto* simple = std::get_if<std::shared_ptr<TaskToDo>>(&task))
    return AddSimpleTaskRow(*simple);
  return AddComplexTaskRow(std::get<std::shared_ptr<ComplexTask>>(task));
}

// Takes tasks from the front of unbuilt_, which keeps the list order. Asking for more than are
// waiting builds what there is.
void UI_Manager::BuildRows(size_t count) {
  for (; count > 0 && !unbuilt_.empty(); --count) {
    auto task = std::move(unbuilt_.front());
    unbuilt_.pop_front();
    AddTaskRow(task);
  }
  NoteDeferred();
}

// Brings the scene's hook in line with the two queues. Call it after a change that may empty them
// or fill them from empty.
void UI_Manager::NoteDeferred() {
  // Set only while rows wait, so that a script asks for them only then.
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene) return;
  if (unbuilt_.empty() && dropped_.empty()) scene->buildDeferred = nullptr;
  else
    scene->buildDeferred = [this] {
      // The sizes are read when the hook runs, not when it is set, so tasks queued in between are
      // built too.
      RebuildDropped(dropped_.size());
      BuildRows(unbuilt_.size());
    };
}

// Tells task rows from the rest: header rows, the create-task card, rows marked for removal and
// cards without a task all give nullopt. DropRows and RebuildDropped count on this to leave those
// rows alone.
std::optional<UI_Manager::ListTask> UI_Manager::RowTask(const GameObject& row) const {
  if (row.markedForDestroy) return std::nullopt;
  if (auto* card = row.GetComponentInChildren<TaskListViewItem>(); card && card->assignedTask)
    return card->assignedTask;
  if (auto* card = row.GetComponentInChildren<C_TaskItem>(); card && card->currentComplexTask)
    return card->currentComplexTask;
  return std::nullopt;
}

// True if anything in the row has pending work or plays an animation, or if its card belongs to
// the open complex task. DropRows asks first, since a dropped row loses its nodes and is later
// built afresh.
bool UI_Manager::RowBusy(const GameObject& row) const {
  // A complex task's open panel follows its card.
  MultiTaskOpened* open = multiTaskOpened;
  bool busy = false;
  kinwell::engine::ForEachComponent(row, [&](kinwell::engine::Component* c) {
    auto* anim = dynamic_cast<Animation*>(c);
    auto* card = dynamic_cast<C_TaskItem*>(c);
    // The open panel's task is tested for null as well, or an empty panel would match a card that
    // has no task either.
    busy = busy || c->HasPendingWork() || (anim && anim->IsPlaying()) ||
           (card && open && open->currentComplexTask &&
            open->currentComplexTask == card->currentComplexTask);
  });
  return busy;
}

// Takes built task rows away until kMostRowsBuilt are left, from the top into dropped_ or from the
// bottom into unbuilt_. Each push keeps the list order: taking row 9 and then row 8 from the
// bottom, each to the front, leaves unbuilt_ beginning 8, 9.
size_t UI_Manager::DropRows(bool head) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene || !MP_scrollViewHolder) return 0;
  auto& rows = MP_scrollViewHolder->children;
  std::vector<std::pair<GameObject*, ListTask>> tasks;
  // Collected first, so that the indexing below counts task rows only and header rows are not
  // candidates.
  for (auto& row : rows)
    if (auto task = RowTask(*row)) tasks.emplace_back(row.get(), std::move(*task));
  size_t dropped = 0;
  while (tasks.size() - dropped > kMostRowsBuilt) {
    auto& [row, task] = head ? tasks[dropped] : tasks[tasks.size() - 1 - dropped];
    // Stops instead of skipping: dropping a row beyond the busy one would leave a gap, and the
    // built rows must stay one unbroken stretch between the two queues.
    if (RowBusy(*row)) break;
    if (head) dropped_.push_back(std::move(task));
    else unbuilt_.push_front(std::move(task));
    scene->Destroy(row);
    ++dropped;
  }
  // Remembers that a busy row kept the list over its limit, so that Update tries again at a later
  // scroll position even with both queues empty.
  heldBack_ = tasks.size() - dropped > kMostRowsBuilt;
  NoteDeferred();
  return dropped;
}

size_t UI_Manager::RebuildDropped(size_t count) {
  if (!MP_scrollViewHolder) return 0;
  // The rows go where the dropped ones stood: after the header rows, before the built tasks.
  int at = 0;
  // Counts the live rows ahead of the first built task; the rebuilt rows begin at that place.
  for (auto& row : MP_scrollViewHolder->children) {
    if (RowTask(*row)) break;
    if (!row->markedForDestroy) ++at;
  }
  // The row shows the task's loaded record as it is now; a task finished or removed since
  // its row was dropped is not shown again.
  auto current = [](const ListTask& task) -> std::optional<ListTask> {
    if (auto* simple = std::get_if<std::shared_ptr<TaskToDo>>(&task)) {
      if (auto t = *simple ? Loaded(MM::tasks, (*simple)->taskID) : nullptr) return t;
    } else if (const auto& complex = std::get<std::shared_ptr<ComplexTask>>(task)) {
      if (auto t = Loaded(MM::complexTasks, complex->taskID)) return t;
    }
    return std::nullopt;
  };
  // Only the last count entries are taken, those nearest the built rows. With A, B, C and D
  // dropped and a count of 2, C and D come back in that order while A and B stay.
  count = std::min(count, dropped_.size());
  size_t built = 0;
  for (auto it = dropped_.end() - static_cast<std::ptrdiff_t>(count); it != dropped_.end(); ++it) {
    auto task = current(*it);
    if (!task) continue;
    if (GameObject* row = AddTaskRow(*task)) {
      // The place moves on only when a row was made, so a task that is gone leaves no hole.
      row->SetSiblingIndex(at++);
      ++built;
    }
  }
  // The whole stretch goes, finished tasks too, while the return value counts only the rows made:
  // Update shifts the view by that number.
  dropped_.erase(dropped_.end() - static_cast<std::ptrdiff_t>(count), dropped_.end());
  NoteDeferred();
  return built;
}

// A launch builds only the rows near the top: the rest follow as the list is scrolled down.
// Far from the view they are dropped again, and built again when the list comes back.
void UI_Manager::Update() {
  wantsUpdate = false;  // an idle list needs no frames
  // Nothing waits above or below and no removal is owed from a busy row, so a scroll needs no
  // answer.
  if ((unbuilt_.empty() && dropped_.empty() && !heldBack_) || !MP_scrollViewHolder ||
      !MP_scrollViewHolder->scroll)
    return;
  auto& scroll = *MP_scrollViewHolder->scroll;
  // Once per position the page reports: a batch is built or dropped for a scroll, not for
  // each frame after it.
  if (scroll.position == triedAt_) return;
  // A new position is first drawn as it came, and answered in the next frame: the page is then
  // told where the list puts it, even where the list last put it (the page is elsewhere now).
  if (scroll.position != seenAt_) {
    seenAt_ = scroll.position;
    // Asks for one more frame; if the position is the same there, the work below runs.
    wantsUpdate = true;
    return;
  }
  triedAt_ = scroll.position;
  // Header rows count as well, since the scroll position spans them too; rows marked for removal
  // do not, though they may still be among the children.
  auto live = [&] {
    size_t n = 0;
    for (auto& row : MP_scrollViewHolder->children) n += row->markedForDestroy ? 0 : 1;
    return static_cast<float>(n);
  };
  // The rows in view stay in view: the position is kept as the row at the top of the view,
  // taken as a fraction of the list's rows.
  float top = scroll.position * live();
  size_t moved = 0;
  // Near the end, rows are built below first and then trimmed at the top, so that the limit is
  // checked with the new rows included. heldBack_ alone is enough to get here, for a trim that a
  // busy row put off.
  if (scroll.position >= kBuildMoreAt && (!unbuilt_.empty() || heldBack_)) {
    const size_t waiting = unbuilt_.size();
    BuildRows(kRowsPerBatch);
    moved = waiting - unbuilt_.size();
    const size_t dropped = DropRows(/*head=*/true);
    // Rows removed above the view bring its top row forward by as many places; rows built below it
    // change nothing.
    top -= static_cast<float>(dropped);
    moved += dropped;
  } else if (scroll.position <= 1 - kBuildMoreAt && (!dropped_.empty() || heldBack_)) {
    // The mirror case near the start: rows put in above push the top row back by as many places,
    // and trimming the bottom leaves it where it is.
    const size_t built = RebuildDropped(kRowsPerBatch);
    top += static_cast<float>(built);
    moved = built + DropRows(/*head=*/false);
  } else {
    return;
  }
  // The number of rows has changed, so the same top row needs a new fraction. At 0.8 of 20 rows
  // top is 16; with 10 built below and 6 dropped above it is 10 of 24, about 0.42. All three
  // positions take the value, so that the list's own move is not answered as a fresh scroll.
  const float n = live();
  if (moved > 0 && n > 0) scroll.position = triedAt_ = seenAt_ = std::clamp(top / n, 0.f, 1.f);
}

// Starts the list over from the loaded tasks. The two header rows are added before any task, an
// order that RebuildDropped relies on when it looks for the first task row.
void UI_Manager::UpdateTasksList() {
  auto* scene = kinwell::engine::ActiveScene();
  if (scene && MP_scrollViewHolder)
    for (auto& row : MP_scrollViewHolder->children) scene->Destroy(row.get());
  unbuilt_.clear();
  dropped_.clear();
  heldBack_ = false;
  // A position between 0 and 1 cannot equal -1, so the first one seen after a rebuild counts as
  // new.
  triedAt_ = seenAt_ = -1;
  const bool anyTask = !MM::tasks.empty() || !MM::complexTasks.empty();
  TemplateHolder* t = templates;
  AddRow(t ? t->UpperDataPanel : nullptr);
  AddRow(t ? t->WeeklyTaskP : nullptr);
  if (!anyTask) {
    GameObject* row = AddRow(t ? t->CreateTaskP : nullptr);
    if (auto* card = row ? row->GetComponentInChildren<CreateTaskPanel>() : nullptr)
      card->SetPanelHolderZeroPosition();
    // The create-task card and this button take turns: the button shows only while the list has
    // tasks.
    Show(additionalCreateTaskBtn, false);
    // This branch does not reach BuildRows, so a hook left from the earlier list is cleared here.
    NoteDeferred();
    return;
  }
  Show(additionalCreateTaskBtn, true);
  // Simple tasks come before complex ones. All are queued, and only the first batch is built now.
  for (const auto& task : MM::tasks) unbuilt_.emplace_back(task);
  for (const auto& task : MM::complexTasks) unbuilt_.emplace_back(task);
  BuildRows(kRowsPerBatch);
}

void UI_Manager::UpdateTasksListWithNewItem(const TaskToDo& newSimpleTask) {
  CheckCreateTaskPanel();
  // The card shares the loaded record when there is one, so that hugs change it in place.
  std::shared_ptr<TaskToDo> shared = Loaded(MM::tasks, newSimpleTask.taskID);
  // After rows not built yet, a new one waits its turn at the end.
  if (!shared) shared = std::make_shared<TaskToDo>(newSimpleTask);
  // When rows are still waiting the hook is already set, so queueing one more needs no
  // NoteDeferred.
  if (unbuilt_.empty()) AddSimpleTaskRow(std::move(shared));
  else unbuilt_.emplace_back(std::move(shared));
}

void UI_Manager::UpdateTasksListWithNewItem(const ComplexTask& newComplexTask) {
  CheckCreateTaskPanel();
  std::shared_ptr<ComplexTask> shared = Loaded(MM::complexTasks, newComplexTask.taskID);
  // Without a loaded record the card gets a copy of its own, separate from the caller's object.
  if (!shared) shared = std::make_shared<ComplexTask>(newComplexTask);
  if (unbuilt_.empty()) AddComplexTaskRow(std::move(shared));
  else unbuilt_.emplace_back(std::move(shared));
}

void UI_Manager::CheckCreateTaskPanel() {
  if (auto* scene = kinwell::engine::ActiveScene())
    for (auto* card : scene->FindAll<CreateTaskPanel>())
      if (!card->gameObject->markedForDestroy) {
        // Climbs to the node directly under the list, so that the whole row goes. From a card
        // outside the list it climbs until there is no parent, and then only the card's own node
        // is destroyed.
        GameObject* row = card->gameObject;
        while (row->parent && row->parent != MP_scrollViewHolder) row = row->parent;
        scene->Destroy(row->parent ? row : card->gameObject);
      }
  Show(additionalCreateTaskBtn, true);
}

void UI_Manager::Create_CreateTaskPanel_WithAnimation() {
  // Two cards finishing their removal close together both find the list empty: one
  // create-task card is enough.
  if (auto* scene = kinwell::engine::ActiveScene())
    for (auto* card : scene->FindAll<CreateTaskPanel>())
      if (!kinwell::engine::Doomed(card->gameObject)) return;
  // UpdateTasksList adds the same card at rest; here it is told to play its spawn animation.
  TemplateHolder* t = templates;
  GameObject* row = AddRow(t ? t->CreateTaskP : nullptr);
  Show(additionalCreateTaskBtn, false);
  if (auto* card = row ? row->GetComponentInChildren<CreateTaskPanel>() : nullptr)
    card->InitSpawnAnimation();
}

// Every transition calls this. Input is held only by what moves (the engine's input gate): a
// sheet holds what it covers while it comes, a card's animation holds that card, and the rest
// of the screen stays live, so no fixed block covers the whole screen on top.
void UI_Manager::WaitForAWhile(float /*defaultTime*/) {}

// --- the main button -------------------------------------------------------------------------

// Its name says what a tap on it does now: its picture alone does not reach a screen reader.
void UI_Manager::MainButton_ToBackState() {
  // OnClick_MainButton reads this flag to decide what a tap does, so it changes together with the
  // label and the pictures.
  backState_ = true;
  if (mainButton) mainButton->label = "Back";
  for (auto& a : {ButtonScaleIn, ThreeBarsFO, PersonIconFO, BackArrowFadeIn}) Restart(a);
}

void UI_Manager::MainButton_ToMainState() {
  backState_ = false;
  if (mainButton) mainButton->label = "Menu";
  // The same four animations run in reverse, so one added to either list belongs in the other too.
  for (auto& a : {ButtonScaleIn, ThreeBarsFO, PersonIconFO, BackArrowFadeIn}) Backwards(a);
}

// One animation, buttonMoveOut, serves both directions: MoveIn plays it from the start and MoveOut
// runs it backwards.
void UI_Manager::MainButton_MoveIn() { Restart(buttonMoveOut); }
void UI_Manager::MainButton_MoveOut() { Backwards(buttonMoveOut); }
void UI_Manager::PlayMainButtonPressedAnimation() { Restart(mainButtonPressed); }
void UI_Manager::SetMainButtonState(bool active) { Show(mainButton, active); }

void UI_Manager::OnClick_MainButton() {
  // The profile page is asked first, since the back state alone does not tell what is open. If
  // that page is closed, back means leaving the subchoice; in the main state a tap opens the
  // privacy panel.
  if (backState_ && profilePage && profilePage->pageOpen) profilePage->OnClick_CloseProfilePage();
  else if (backState_) OnClick_CloseSubchoiceCreateTask();
  else OnClick_OpenGDRP();
}

// --- scroll positions ------------------------------------------------------------------------

namespace {
// 0 is the left end and 1 the right; a node that does not scroll is left alone.
void ScrollTo(GameObject* area, float x) {
  if (area && area->scroll) area->scroll->position = x;
}
}  // namespace

void UI_Manager::Subchoice_ScrollToLeft() { ScrollTo(subchoiceScrollRect, 0); }
void UI_Manager::Subchoice_ScrollToRight() { ScrollTo(subchoiceScrollRect, 1); }
void UI_Manager::Achievements_ScrollToLeft() { ScrollTo(achievementsScrollRect, 0); }
void UI_Manager::Achievements_ScrollToRight() { ScrollTo(achievementsScrollRect, 1); }

// --- transitions -----------------------------------------------------------------------------

void UI_Manager::OnClick_OpenSubchoiceCreateTask() {
  // Moved back to the left before opening, so that the sheet does not come in where it was last
  // scrolled.
  Subchoice_ScrollToLeft();
  BlockInput(this);
  MainButton_ToBackState();
  Restart(subCreateTask_open);
}

void UI_Manager::OnClick_CloseSubchoiceCreateTask() {
  BlockInput(this);
  // Ends the back state that opening began; without this the next tap would again try to close the
  // sheet.
  MainButton_ToMainState();
  Restart(subCreateTask_close);
  PlayMainButtonPressedAnimation();
}

void UI_Manager::OnClick_OpenCreateTaskPanel() {
  BlockInput(this);
  Restart(createTaskPanel_open);
  // The form is set to its defaults on each opening; the close handler leaves it as it is.
  if (createTask) createTask->SetDefaultData();
}

void UI_Manager::OnClick_CloseCreateTaskPanel() {
  BlockInput(this);
  Restart(createTaskPanel_close);
  // Only this sheet reports its closing to recentHugs; the one for complex tasks has no such step.
  if (recentHugs) recentHugs->OnCreateTaskPanelClosed();
  PlayMainButtonPressedAnimation();
}

void UI_Manager::OnClick_OpenCreateCTaskPanel() {
  BlockInput(this);
  Restart(createCTaskPanel_open);
  if (createCTask) createCTask->SetDefaultData();
}

void UI_Manager::OnClick_CloseCreateCTaskPanel() {
  BlockInput(this);
  Restart(createCTaskPanel_close);
  PlayMainButtonPressedAnimation();
}

// Closes the create sheet and then the subchoice; the second call also returns the main button to
// its main state. The cues and the profile figures follow once both are on their way out.
void UI_Manager::OnTaskCreated() {
  OnClick_CloseCreateTaskPanel();
  OnClick_CloseSubchoiceCreateTask();
  Cues::TaskCreated();
  Cues::HideActivity();
  if (profilePage) profilePage->LittleUIUpdate_UpperData();
}

void UI_Manager::OnComplexTaskCreated() {
  OnClick_CloseCreateCTaskPanel();
  OnClick_CloseSubchoiceCreateTask();
  Cues::TaskCreated();
  Cues::HideActivity();
  if (profilePage) profilePage->LittleUIUpdate_UpperData();
}

// Refreshes the profile figures and the weekly box only; the task's own row is not touched here.
void UI_Manager::OnAnyTaskCompleted() {
  Cues::TaskCompleted();
  if (profilePage) profilePage->LittleUIUpdate_UpperData();
  UpdateWeekTaskPanelOnTheFly();
}

// Updates the first live box and stops. After a rebuild the old box may still be found while it is
// marked for removal, so such boxes are passed over. With no box nothing happens.
void UI_Manager::UpdateWeekTaskPanelOnTheFly() {
  auto* scene = kinwell::engine::ActiveScene();
  if (!scene) return;
  for (auto* box : scene->FindAll<WeekTaskBox>())
    if (!box->gameObject->markedForDestroy) {
      box->UpdateData();
      return;
    }
}

// --- achievements panel ----------------------------------------------------------------------

void UI_Manager::OnClick_OpenAchievements() {
  // Cleared before the check below, which reads the flag back and so hides the badge. In the other
  // order the badge would stay on.
  MM::SetHasUncheckedAchievements(false);
  CheckUncheckedAchievements();
  Achievements_ScrollToLeft();
  Show(AchievementsBlockingPanel, true);
  BlockInput(this);
  Restart(achievements_open);
  Show(achievementsCloseBtn, true);
  if (achievementsPanel) achievementsPanel->OnPanelOpen_InitUncheckedAchievements();
}

void UI_Manager::OnClick_CloseAchievements() {
  Show(AchievementsBlockingPanel, false);
  BlockInput(this);
  Restart(achievements_close);
  Show(achievementsCloseBtn, false);
  if (achievementsPanel) achievementsPanel->OnPanelClose();
}

// The badge follows the stored flag only when this runs, so call it after a change to that flag.
void UI_Manager::CheckUncheckedAchievements() {
  Show(AchievementsUnchecked, MM::HasUncheckedAchievements());
}

// --- intro -----------------------------------------------------------------------------------

void UI_Manager::StartIntroProcess() {
  // Lets the intro be ended again: while this is true, GoToIntro_4 and OnClick_EndIntro return at
  // once.
  introEnded_ = false;
  Show(mainPanel, true);
  Show(introP_1_TutorialPage, true);
  game::InitLevelProgress(MM::GetCurrentLevel(), MM::GetCurrentWeekIndex());
}

void UI_Manager::ShowStoredGender() {
  // Only a stored 2 selects 2; any other value selects 1.
  if (genderChoice) genderChoice->OnClick_ClickedGender(MM::GetPersonGender() == 2 ? 2 : 1);
}

void UI_Manager::OnClick_ToIntro_2() {
  BlockInput(this);
  Show(introP_2_Gender, true);
  Restart(genderPanel_open);
}

void UI_Manager::OnClick_ToIntro_3() {
  BlockInput(this);
  // Stored on leaving the gender page; 1 is used when no genderChoice is wired.
  MM::SetPersonGender(genderChoice ? genderChoice->selectedGender : 1);
  if (avatarChooser) avatarChooser->OpenIconChoicePanel(true);
  Restart(chooseAvatar_open);
}

void UI_Manager::GoToIntro_4() {
  // A second confirm on the avatar page (the page is still in view) ends nothing twice.
  if (introEnded_) return;
  BlockInput(this);
  // Only the return animation is put off; OnClick_EndIntro below runs at once and hides the
  // earlier intro pages.
  Invoke([this] { Invokable_ReturnIconChoiceToPosition(); }, 0.3);
  // introEnded_ is set in there and not here: set before this call, it would make that method
  // return without ending anything.
  OnClick_EndIntro();
}

void UI_Manager::Invokable_ReturnIconChoiceToPosition() { Restart(chooseAvatar_close); }

void UI_Manager::OnClick_EndIntro() {
  // Tested here as well, because this handler is also bound as an action of its own.
  if (introEnded_) return;
  introEnded_ = true;
  BlockInput(this);
  Show(introP_1_TutorialPage, false);
  Show(introP_2_Gender, false);
  MainButton_MoveIn();
  MM::SetFirstLaunchNow();
  using A = AchievementSpecified;
  // Ending the intro reports one step towards each of the three level achievements.
  for (A a : {A::LevelsReached_1, A::LevelsReached_2, A::LevelsReached_3})
    MemoryManager_Addon_2_Achievements::CustomAchievementIncrementalReport(a, 1);
}

// --- privacy panel ---------------------------------------------------------------------------

void UI_Manager::OnClick_OpenGDRP() {
  Show(GDRP_Panel, true);
  OnGDRPOpened_Callback();
}

void UI_Manager::OnGDRPOpened_Callback() {
  const bool enabled = Prefs().GetInt(strAnalytics, 1) > 0;
  Log().Info(fmt::format("Analytics enabled: {0}", enabled ? "True" : "False"));
  // Set without notice, so that showing the stored choice does not run the switch handlers and
  // save it again.
  if (AnalyticsSwitch && AnalyticsSwitch->toggle)
    AnalyticsSwitch->toggle->SetIsOnWithoutNotify(enabled);
}

void UI_Manager::OnClick_CloseGDRP() { Show(GDRP_Panel, false); }

void UI_Manager::OnAnalytics_SwitchedOn() {
  Log().Info("Saving 1 to analytics");
  // Saved as well as applied, because Start reads this value at the next launch.
  Prefs().SetInt(strAnalytics, 1);
  ApplyAnalyticsConsent(true);
}

void UI_Manager::OnAnalytics_SwitchedOff() {
  Log().Info("Saving 0 to analytics");
  Prefs().SetInt(strAnalytics, 0);
  ApplyAnalyticsConsent(false);
}

void UI_Manager::ApplyAnalyticsConsent(bool enabled) {
  analyticsEnabled = enabled;
  // Without a mediator the choice is still held in analyticsEnabled.
  if (auto* mediator = KinwellAnalyticsMediator::Instance) mediator->SetEnable(enabled);
}

// The quoted names are plain strings that the compiler does not tie to the members: renaming a
// member leaves its old string here, and a lookup by name follows the string.
KINWELL_CLASS_TABLE(
    UI_Manager,
    .Field("analyticsEnabled", &UI_Manager::analyticsEnabled)
        .Ref("MP_scrollViewHolder", &UI_Manager::MP_scrollViewHolder)
        .Ref("additionalCreateTaskBtn", &UI_Manager::additionalCreateTaskBtn)
        .Ref("mainPanel", &UI_Manager::mainPanel)
        .Ref("introP_1_TutorialPage", &UI_Manager::introP_1_TutorialPage)
        .Ref("introP_2_Gender", &UI_Manager::introP_2_Gender)
        .Ref("genderChoice", &UI_Manager::genderChoice)
        .Ref("achievementspanel", &UI_Manager::achievementspanel)
        .Ref("AchievementsBlockingPanel", &UI_Manager::AchievementsBlockingPanel)
        .Ref("achievementsCloseBtn", &UI_Manager::achievementsCloseBtn)
        .Ref("AchievementsUnchecked", &UI_Manager::AchievementsUnchecked)
        .Ref("subchoiceScrollRect", &UI_Manager::subchoiceScrollRect)
        .Ref("achievementsScrollRect", &UI_Manager::achievementsScrollRect)
        .Ref("mainButton", &UI_Manager::mainButton)
        .Ref("GDRP_Panel", &UI_Manager::GDRP_Panel)
        .Ref("AnalyticsSwitch", &UI_Manager::AnalyticsSwitch)
        .Ref("subCreateTask_open", &UI_Manager::subCreateTask_open)
        .Ref("subCreateTask_close", &UI_Manager::subCreateTask_close)
        .Ref("createTaskPanel_open", &UI_Manager::createTaskPanel_open)
        .Ref("createTaskPanel_close", &UI_Manager::createTaskPanel_close)
        .Ref("createCTaskPanel_open", &UI_Manager::createCTaskPanel_open)
        .Ref("createCTaskPanel_close", &UI_Manager::createCTaskPanel_close)
        .Ref("achievements_open", &UI_Manager::achievements_open)
        .Ref("achievements_close", &UI_Manager::achievements_close)
        .Ref("genderPanel_open", &UI_Manager::genderPanel_open)
        .Ref("chooseAvatar_open", &UI_Manager::chooseAvatar_open)
        .Ref("chooseAvatar_close", &UI_Manager::chooseAvatar_close)
        .Ref("ButtonScaleIn", &UI_Manager::ButtonScaleIn)
        .Ref("ThreeBarsFO", &UI_Manager::ThreeBarsFO)
        .Ref("PersonIconFO", &UI_Manager::PersonIconFO)
        .Ref("BackArrowFadeIn", &UI_Manager::BackArrowFadeIn)
        .Ref("buttonMoveOut", &UI_Manager::buttonMoveOut)
        .Ref("mainButtonPressed", &UI_Manager::mainButtonPressed)
        .Ref("templates", &UI_Manager::templates)
        .Ref("profilePage", &UI_Manager::profilePage)
        .Ref("multiTaskOpened", &UI_Manager::multiTaskOpened)
        .Ref("createTask", &UI_Manager::createTask)
        .Ref("createCTask", &UI_Manager::createCTask)
        .Ref("recentHugs", &UI_Manager::recentHugs)
        .Ref("achievementsPanel", &UI_Manager::achievementsPanel)
        .Ref("avatarChooser", &UI_Manager::avatarChooser)
        .Action("UpdateTasksList", &UI_Manager::UpdateTasksList)
        .Action("CheckCreateTaskPanel", &UI_Manager::CheckCreateTaskPanel)
        .Action("Create_CreateTaskPanel_WithAnimation",
                &UI_Manager::Create_CreateTaskPanel_WithAnimation)
        .Action("WaitForAWhile", &UI_Manager::WaitForAWhile)
        .Action("MainButton_ToBackState", &UI_Manager::MainButton_ToBackState)
        .Action("MainButton_ToMainState", &UI_Manager::MainButton_ToMainState)
        .Action("MainButton_MoveIn", &UI_Manager::MainButton_MoveIn)
        .Action("MainButton_MoveOut", &UI_Manager::MainButton_MoveOut)
        .Action("PlayMainButtonPressedAnimation", &UI_Manager::PlayMainButtonPressedAnimation)
        .Action("SetMainButtonState", &UI_Manager::SetMainButtonState)
        .Action("OnClick_MainButton", &UI_Manager::OnClick_MainButton)
        .Action("Subchoice_ScrollToLeft", &UI_Manager::Subchoice_ScrollToLeft)
        .Action("Subchoice_ScrollToRight", &UI_Manager::Subchoice_ScrollToRight)
        .Action("Achievements_ScrollToLeft", &UI_Manager::Achievements_ScrollToLeft)
        .Action("Achievements_ScrollToRight", &UI_Manager::Achievements_ScrollToRight)
        .Action("OnClick_OpenSubchoiceCreateTask", &UI_Manager::OnClick_OpenSubchoiceCreateTask)
        .Action("OnClick_CloseSubchoiceCreateTask", &UI_Manager::OnClick_CloseSubchoiceCreateTask)
        .Action("OnClick_OpenCreateTaskPanel", &UI_Manager::OnClick_OpenCreateTaskPanel)
        .Action("OnClick_CloseCreateTaskPanel", &UI_Manager::OnClick_CloseCreateTaskPanel)
        .Action("OnClick_OpenCreateCTaskPanel", &UI_Manager::OnClick_OpenCreateCTaskPanel)
        .Action("OnClick_CloseCreateCTaskPanel", &UI_Manager::OnClick_CloseCreateCTaskPanel)
        .Action("OnTaskCreated", &UI_Manager::OnTaskCreated)
        .Action("OnComplexTaskCreated", &UI_Manager::OnComplexTaskCreated)
        .Action("OnAnyTaskCompleted", &UI_Manager::OnAnyTaskCompleted)
        .Action("UpdateWeekTaskPanelOnTheFly", &UI_Manager::UpdateWeekTaskPanelOnTheFly)
        .Action("OnClick_OpenAchievements", &UI_Manager::OnClick_OpenAchievements)
        .Action("OnClick_CloseAchievements", &UI_Manager::OnClick_CloseAchievements)
        .Action("CheckUncheckedAchievements", &UI_Manager::CheckUncheckedAchievements)
        .Action("StartIntroProcess", &UI_Manager::StartIntroProcess)
        .Action("OnClick_ToIntro_2", &UI_Manager::OnClick_ToIntro_2)
        .Action("OnClick_ToIntro_3", &UI_Manager::OnClick_ToIntro_3)
        .Action("GoToIntro_4", &UI_Manager::GoToIntro_4)
        .Action("Invokable_ReturnIconChoiceToPosition",
                &UI_Manager::Invokable_ReturnIconChoiceToPosition)
        .Action("OnClick_EndIntro", &UI_Manager::OnClick_EndIntro)
        .Action("OnClick_OpenGDRP", &UI_Manager::OnClick_OpenGDRP)
        .Action("OnGDRPOpened_Callback", &UI_Manager::OnGDRPOpened_Callback)
        .Action("OnClick_CloseGDRP", &UI_Manager::OnClick_CloseGDRP)
        .Action("OnAnalytics_SwitchedOn", &UI_Manager::OnAnalytics_SwitchedOn)
        .Action("OnAnalytics_SwitchedOff", &UI_Manager::OnAnalytics_SwitchedOff))
