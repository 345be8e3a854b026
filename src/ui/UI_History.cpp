/*
 * Fills and moves the history sheet, one person at a time. Opening it and stepping to a neighbour
 * both go through Refresh, which reads the people again, settles personIndex and hands the chosen
 * person to ShowPerson. That fetches one history and passes it on to the week bars and the
 * calendar, so totals, bars and days come from the same reading. personIndex and peopleCount are
 * shared state, and ShowPerson relies on Refresh having set both.
 */
#include "ui/UI_History.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/runtime.h"
#include "ui/TaskUiWidgets.h"
#include "ui/TemplateHolder.h"

using kinwell::engine::DateTime;

namespace {

std::string Hugs(int64_t n) { return fmt::format("{} {}", n, n == 1 ? "hug" : "hugs"); }

std::string ShortDate(DateTime d) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Month() counts from 1, so month 3 picks index 2, "Mar"; a month outside 1 to 12 would read
  // beyond the table.
  return fmt::format("{} {}", kMonths[static_cast<size_t>(d.Month() - 1)], d.Day());
}

std::string LongDate(DateTime d) { return fmt::format("{}, {}", ShortDate(d), d.Year()); }

}  // namespace

void UI_History::OnClick_OpenHistory() {
  personIndex = 0;  // the person hugged last
  // Filled before it is shown, so that the sheet does not come in with earlier text.
  Refresh();
  taskui::Show(historyBlockingPanel, true);
  taskui::Show(historyCloseBtn, true);
  taskui::Restart(history_open);
}

void UI_History::OnClick_CloseHistory() {
  taskui::Show(historyBlockingPanel, false);
  taskui::Show(historyCloseBtn, false);
  taskui::Restart(history_close);
}

void UI_History::OnClick_NextPerson() {
  // With one person there is nowhere to go, and with none the modulo would divide by zero.
  if (peopleCount < 2) return;
  // Steps through the list as last read; Refresh then follows that person by key if the new list
  // has another order.
  personIndex = (personIndex + 1) % peopleCount;
  Refresh();
}

void UI_History::OnClick_PreviousPerson() {
  if (peopleCount < 2) return;
  // peopleCount is added first so that the left side is not negative: from 0 of 3, (0 + 3 - 1) % 3
  // is 2.
  personIndex = (personIndex + peopleCount - 1) % peopleCount;
  Refresh();
}

void UI_History::Refresh() {
  // The list is read again each time, so the index may point at someone else now: the person
  // shown stays by name when still there.
  std::optional<history::PersonKey> shown;
  // The key is copied out before people_ is replaced. An index out of range gives no one to
  // follow.
  if (personIndex >= 0 && personIndex < static_cast<int>(people_.size()))
    shown = people_[static_cast<size_t>(personIndex)].key;
  people_ = history::People();
  peopleCount = static_cast<int>(people_.size());
  const bool empty = people_.empty();
  taskui::Show(emptyState, empty);
  taskui::Show(content, !empty);
  // An empty list must leave here: std::clamp needs an upper bound not below the lower one, and
  // peopleCount - 1 would be -1.
  if (empty) {
    personIndex = 0;
    return;
  }
  // If the person is gone, the nearest valid position stands: index 4 in a list now of 3 becomes
  // 2.
  personIndex = std::clamp(personIndex, 0, peopleCount - 1);
  if (shown) {
    for (int i = 0; i < peopleCount; ++i) {
      const auto& key = people_[static_cast<size_t>(i)].key;
      if (key.relationship == shown->relationship && key.label == shown->label) personIndex = i;
    }
  }
  ShowPerson(people_[static_cast<size_t>(personIndex)]);
}

void UI_History::ShowPerson(const history::PersonSummary& person) {
  taskui::SetText(personName, history::NameOf(person.key));
  taskui::SetText(personCounter, fmt::format("{} of {}", personIndex + 1, peopleCount));
  taskui::Show(previousPersonBtn, peopleCount > 1);
  taskui::Show(nextPersonBtn, peopleCount > 1);
  if (templates)
    if (auto icon = templates->GetProperPersonSpriteById(person.avatar))
      taskui::SetSprite(personAvatar, icon->sprite);
  const auto h = history::HistoryOf(person.key, kinwell::engine::Now());
  taskui::SetText(totalTxt, Hugs(h.total));
  // Without hugs there is no best week to name, so bestWeekStart is not read then.
  taskui::SetText(bestWeekTxt, h.bestWeekHugs > 0
                                   ? fmt::format("{} (week of {})", Hugs(h.bestWeekHugs),
                                                 LongDate(h.bestWeekStart))
                                   : "none yet");
  taskui::SetText(runTxt, fmt::format("{} {}", h.currentRun, h.currentRun == 1 ? "week" : "weeks"));
  ShowWeeks(h);
  ShowCalendar(h);
}

void UI_History::ShowWeeks(const history::PersonHistory& h) {
  if (!weekBars) return;
  // Starts at 1, so that weeks without a single hug divide by 1 and give bars of zero height.
  int32_t most = 1;
  for (const auto& w : h.weeks) most = std::max(most, w.hugs);
  // The scene decides how many bars there are and the history how many weeks; the shorter one
  // bounds the loop.
  const size_t n = std::min(weekBars->children.size(), h.weeks.size());
  for (size_t i = 0; i < n; ++i) {
    Node* bar = weekBars->children[i].get();
    const auto& w = h.weeks[i];
    bar->label = fmt::format("Week of {}: {}", ShortDate(w.start), Hugs(w.hugs));
    // The label is already set, so a bar without its fill and number nodes still has its text.
    if (bar->children.size() < 2) continue;
    Node* fill = bar->children[0].get();
    if (!fill->rect) fill->rect.emplace();
    fill->rect->anchorMin = {0, 0};
    // Height is relative to the busiest week: 2, 0 and 4 hugs give 0.5, 0 and 1.
    fill->rect->anchorMax = {1, static_cast<float>(w.hugs) / static_cast<float>(most)};
    fill->rect->offsetMin = fill->rect->offsetMax = {0, 0};
    // The height draws the bar; the fill says the same to scripts and the accessibility tree.
    fill->SetFill(fill->rect->anchorMax.y);
    taskui::SetText(bar->children[1].get(), w.hugs > 0 ? std::to_string(w.hugs) : "");
  }
  if (!h.weeks.empty())
    taskui::SetText(weeksCaption, fmt::format("{} – this week", ShortDate(h.weeks.front().start)));
}

void UI_History::ShowCalendar(const history::PersonHistory& h) {
  if (!calendar) return;
  const size_t n = std::min(calendar->children.size(), h.days.size());
  for (size_t i = 0; i < n; ++i) {
    Node* cell = calendar->children[i].get();
    const auto& d = h.days[i];
    // Future days get neither a shade class nor a hug count in their label.
    cell->cssClass = d.future ? "hist-day future" : fmt::format("hist-day shade-{}", d.shade);
    cell->SetFill(static_cast<float>(d.shade) / 4.f);  // the shade, as scripts read it
    cell->label =
        d.future ? ShortDate(d.date) : fmt::format("{}: {}", ShortDate(d.date), Hugs(d.hugs));
  }
  // Spans all days in the history, even when the calendar has fewer cells than days.
  if (!h.days.empty())
    taskui::SetText(calendarCaption, fmt::format("{} – {}", ShortDate(h.days.front().date),
                                                 ShortDate(h.days.back().date)));
}

KINWELL_CLASS_TABLE(UI_History,
                    .Ref("historyBlockingPanel", &UI_History::historyBlockingPanel)
                        .Ref("templates", &UI_History::templates)
                        .Ref("historyCloseBtn", &UI_History::historyCloseBtn)
                        .Ref("history_open", &UI_History::history_open)
                        .Ref("history_close", &UI_History::history_close)
                        .Ref("emptyState", &UI_History::emptyState)
                        .Ref("content", &UI_History::content)
                        .Ref("personAvatar", &UI_History::personAvatar)
                        .Ref("personName", &UI_History::personName)
                        .Ref("personCounter", &UI_History::personCounter)
                        .Ref("previousPersonBtn", &UI_History::previousPersonBtn)
                        .Ref("nextPersonBtn", &UI_History::nextPersonBtn)
                        .Ref("weekBars", &UI_History::weekBars)
                        .Ref("weeksCaption", &UI_History::weeksCaption)
                        .Ref("calendar", &UI_History::calendar)
                        .Ref("calendarCaption", &UI_History::calendarCaption)
                        .Ref("totalTxt", &UI_History::totalTxt)
                        .Ref("bestWeekTxt", &UI_History::bestWeekTxt)
                        .Ref("runTxt", &UI_History::runTxt)
                        .Field("personIndex", &UI_History::personIndex)
                        .Field("peopleCount", &UI_History::peopleCount)
                        .Action("OnClick_OpenHistory", &UI_History::OnClick_OpenHistory)
                        .Action("OnClick_CloseHistory", &UI_History::OnClick_CloseHistory)
                        .Action("OnClick_NextPerson", &UI_History::OnClick_NextPerson)
                        .Action("OnClick_PreviousPerson", &UI_History::OnClick_PreviousPerson)
                        .Action("Refresh", &UI_History::Refresh))
