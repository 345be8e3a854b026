#pragma once
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "history/HugHistory.h"

// The history sheet: per person, hugs per week as bars, a calendar shaded per day and the
// totals, read from the hug log each time it opens or changes person.
class TemplateHolder;

class UI_History : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_History)
  using Node = kinwell::engine::GameObject;

 public:
  kinwell::engine::Ref<Node> historyBlockingPanel;
  kinwell::engine::Ref<TemplateHolder> templates;
  kinwell::engine::Ref<Node> historyCloseBtn;
  kinwell::engine::Ref<kinwell::engine::Animation> history_open;
  kinwell::engine::Ref<kinwell::engine::Animation> history_close;
  kinwell::engine::Ref<Node> emptyState;
  kinwell::engine::Ref<Node> content;
  kinwell::engine::Ref<Node> personAvatar;
  kinwell::engine::Ref<Node> personName;
  kinwell::engine::Ref<Node> personCounter;
  kinwell::engine::Ref<Node> previousPersonBtn;
  kinwell::engine::Ref<Node> nextPersonBtn;
  kinwell::engine::Ref<Node> weekBars;  // one child per week, oldest first
  kinwell::engine::Ref<Node> weeksCaption;
  kinwell::engine::Ref<Node> calendar;  // one child per day, a week a column
  kinwell::engine::Ref<Node> calendarCaption;
  kinwell::engine::Ref<Node> totalTxt;
  kinwell::engine::Ref<Node> bestWeekTxt;
  kinwell::engine::Ref<Node> runTxt;
  int personIndex = 0;
  int peopleCount = 0;

  void OnClick_OpenHistory();
  void OnClick_CloseHistory();
  void OnClick_NextPerson();
  void OnClick_PreviousPerson();
  // Reads the log again and shows the chosen person (kept by name across a new hug).
  void Refresh();

 private:
  void ShowPerson(const history::PersonSummary& person);
  void ShowWeeks(const history::PersonHistory& h);
  void ShowCalendar(const history::PersonHistory& h);

  std::vector<history::PersonSummary> people_;
};
