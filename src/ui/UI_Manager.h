#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include "engine/animation.h"
#include "engine/object.h"

class TaskToDo;
class ComplexTask;
class GenderChoice;
class TemplateHolder;
class UI_ProfilePage;
class MultiTaskOpened;
class UI_CreateTask;
class UI_CreateCTask;
class RecentHugsManager;
class UI_AchievementsManager;
class IntroIconChoice;

// The main screen: the task list, the transitions between the main page and the sheets
// over it, the main button, the short input block, the intro and the privacy panel.
class UI_Manager : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Manager)
 public:
  using GameObject = kinwell::engine::GameObject;
  using Animation = kinwell::engine::Animation;

  static inline const std::string strAnalytics = "analytics";
  // The least a transition holds taps back; the gate holds them for the whole animation.
  static constexpr float kInputBlockSeconds = 0.2f;

  kinwell::engine::Ref<GameObject> MP_scrollViewHolder;
  kinwell::engine::Ref<GameObject> additionalCreateTaskBtn;
  kinwell::engine::Ref<GameObject> mainPanel;
  kinwell::engine::Ref<GameObject> introP_1_TutorialPage;
  kinwell::engine::Ref<GameObject> introP_2_Gender;
  kinwell::engine::Ref<GenderChoice> genderChoice;
  kinwell::engine::Ref<GameObject> achievementspanel;
  kinwell::engine::Ref<GameObject> AchievementsBlockingPanel;
  kinwell::engine::Ref<GameObject> achievementsCloseBtn;
  kinwell::engine::Ref<GameObject> AchievementsUnchecked;
  kinwell::engine::Ref<GameObject> subchoiceScrollRect;
  kinwell::engine::Ref<GameObject> achievementsScrollRect;
  kinwell::engine::Ref<GameObject> mainButton;
  kinwell::engine::Ref<GameObject> GDRP_Panel;
  kinwell::engine::Ref<GameObject> AnalyticsSwitch;

  kinwell::engine::Ref<Animation> subCreateTask_open;
  kinwell::engine::Ref<Animation> subCreateTask_close;
  kinwell::engine::Ref<Animation> createTaskPanel_open;
  kinwell::engine::Ref<Animation> createTaskPanel_close;
  kinwell::engine::Ref<Animation> createCTaskPanel_open;
  kinwell::engine::Ref<Animation> createCTaskPanel_close;
  kinwell::engine::Ref<Animation> achievements_open;
  kinwell::engine::Ref<Animation> achievements_close;
  kinwell::engine::Ref<Animation> genderPanel_open;
  kinwell::engine::Ref<Animation> chooseAvatar_open;
  kinwell::engine::Ref<Animation> chooseAvatar_close;
  kinwell::engine::Ref<Animation> ButtonScaleIn;
  kinwell::engine::Ref<Animation> ThreeBarsFO;
  kinwell::engine::Ref<Animation> PersonIconFO;
  kinwell::engine::Ref<Animation> BackArrowFadeIn;
  kinwell::engine::Ref<Animation> buttonMoveOut;
  kinwell::engine::Ref<Animation> mainButtonPressed;

  // The screens this one opens, closes or tells of a change.
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<UI_ProfilePage> profilePage;
  kinwell::engine::Ref<MultiTaskOpened> multiTaskOpened;
  kinwell::engine::Ref<UI_CreateTask> createTask;
  kinwell::engine::Ref<UI_CreateCTask> createCTask;
  kinwell::engine::Ref<RecentHugsManager> recentHugs;
  kinwell::engine::Ref<UI_AchievementsManager> achievementsPanel;
  kinwell::engine::Ref<IntroIconChoice> avatarChooser;

  // The consent last handed to the analytics mediator (see ApplyAnalyticsConsent).
  bool analyticsEnabled = true;

  // A long list builds this many task rows at launch, and as many again each time it is
  // scrolled near its end; a script that names or lists nodes builds the rest.
  static constexpr size_t kRowsPerBatch = 40;
  // How far down (0 top, 1 end) the list is scrolled when the next rows are built; as far
  // up (1 - this) when rows dropped above the view are built again.
  static constexpr float kBuildMoreAt = 0.75f;
  // Past this many task rows the ones farthest from the view are dropped (rebuilt when the
  // list comes back to them), so a frame and a redraw cost what is near the view, however
  // far the user scrolls.
  static constexpr size_t kMostRowsBuilt = 3 * kRowsPerBatch;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void UpdateTasksList();
  // Task rows not built yet (the list's tail) / builds up to `count` of them, in order.
  size_t UnbuiltRows() const { return unbuilt_.size(); }
  void BuildRows(size_t count);
  // Task rows dropped above the view (built again as the list is scrolled back up).
  size_t DroppedRows() const { return dropped_.size(); }
  void UpdateTasksListWithNewItem(const TaskToDo& newSimpleTask);
  void UpdateTasksListWithNewItem(const ComplexTask& newComplexTask);
  void CheckCreateTaskPanel();
  void Create_CreateTaskPanel_WithAnimation();
  void WaitForAWhile(float defaultTime);

  void MainButton_ToBackState();
  void MainButton_ToMainState();
  void MainButton_MoveIn();
  void MainButton_MoveOut();
  void PlayMainButtonPressedAnimation();
  void SetMainButtonState(bool active);
  // The main button's tap: back from the choice sheet in its back-arrow look, otherwise the
  // menu (the privacy panel for now).
  void OnClick_MainButton();
  // Whether the main button shows its back arrow (a tap on it goes back).
  bool MainButtonGoesBack() const { return backState_; }

  void Subchoice_ScrollToLeft();
  void Subchoice_ScrollToRight();
  void Achievements_ScrollToLeft();
  void Achievements_ScrollToRight();

  void OnClick_OpenSubchoiceCreateTask();
  void OnClick_CloseSubchoiceCreateTask();
  void OnClick_OpenCreateTaskPanel();
  void OnClick_CloseCreateTaskPanel();
  void OnClick_OpenCreateCTaskPanel();
  void OnClick_CloseCreateCTaskPanel();
  void OnTaskCreated();
  void OnComplexTaskCreated();
  void OnAnyTaskCompleted();
  void UpdateWeekTaskPanelOnTheFly();
  // The intro's gender page selects the stored gender (after a cloud restore: the intro
  // then keeps the restored one unless the user picks another).
  void ShowStoredGender();

  void OnClick_OpenAchievements();
  void OnClick_CloseAchievements();
  void CheckUncheckedAchievements();

  void StartIntroProcess();
  void OnClick_ToIntro_2();
  void OnClick_ToIntro_3();
  void GoToIntro_4();
  void Invokable_ReturnIconChoiceToPosition();
  void OnClick_EndIntro();

  void OnClick_OpenGDRP();
  void OnGDRPOpened_Callback();
  void OnClick_CloseGDRP();
  void OnAnalytics_SwitchedOn();
  void OnAnalytics_SwitchedOff();
  // The one place the stored consent reaches the analytics mediator.
  void ApplyAnalyticsConsent(bool enabled);

 private:
  using ListTask = std::variant<std::shared_ptr<TaskToDo>, std::shared_ptr<ComplexTask>>;
  GameObject* AddRow(const kinwell::engine::Template* tpl);
  GameObject* AddSimpleTaskRow(std::shared_ptr<TaskToDo> task);
  GameObject* AddComplexTaskRow(std::shared_ptr<ComplexTask> task);
  GameObject* AddTaskRow(const ListTask& task);
  // The task a list row shows; none for the header rows, the create card, a row going away.
  std::optional<ListTask> RowTask(const GameObject& row) const;
  // Whether a row is in the middle of something (a routine, an animation, an open panel):
  // such a row is never dropped.
  bool RowBusy(const GameObject& row) const;
  // Drops task rows from the head (into dropped_) or the tail (back into unbuilt_) while more
  // than kMostRowsBuilt are built; stops at a busy row. Returns how many went.
  size_t DropRows(bool head);
  // Builds up to `count` of the dropped rows nearest the built ones, in place; how many.
  size_t RebuildDropped(size_t count);
  // Lets scripts build what waits, while anything does.
  void NoteDeferred();

  bool introEnded_ = false;  // the intro's end runs once
  bool backState_ = false;
  // Tasks whose rows come after the built ones, in list order.
  std::deque<ListTask> unbuilt_;
  // Tasks whose rows were dropped above the view, in list order (they come before the built
  // rows).
  std::deque<ListTask> dropped_;
  // More than kMostRowsBuilt rows stand because one was busy when its turn to go came: the
  // next scroll tries again.
  bool heldBack_ = false;
  // The scroll position the list last acted on, and the one it saw last (acted on a frame
  // later).
  float triedAt_ = -1, seenAt_ = -1;
};

// A transition's short hold on taps, through the main screen (see WaitForAWhile).
inline void BlockInput(UI_Manager* ui) {
  if (ui) ui->WaitForAWhile(UI_Manager::kInputBlockSeconds);
}
