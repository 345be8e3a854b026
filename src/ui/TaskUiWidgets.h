#pragma once
// Small widget helpers shared by the task screens: every one accepts a missing node.
// Texts, sprites, fills and animations are the engine's (engine/widgets.h).
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/widgets.h"

namespace taskui {

using kinwell::engine::Backwards;
using kinwell::engine::Restart;
using kinwell::engine::SetFill;
using kinwell::engine::SetSprite;
using kinwell::engine::SetText;
using kinwell::engine::Show;
using kinwell::engine::SpriteOf;
// A panel's own delayed hide after its close. Opening the panel again cancels it, so an old
// close never hides the panel shown since.
class PendingHide {
 public:
  void Schedule(kinwell::engine::Behaviour& owner, std::function<void()> hide, double seconds) {
    owner.CancelInvoke(id_);
    id_ = owner.Invoke(std::move(hide), seconds);
  }
  // True when a hide was still waiting.
  bool Cancel(kinwell::engine::Behaviour& owner) {
    const bool waiting = id_ != 0 && owner.IsPending(id_);
    owner.CancelInvoke(id_);
    id_ = 0;
    return waiting;
  }

 private:
  kinwell::engine::InvokeId id_ = 0;
};
// Scrolls `area` to the normalised point (x, y), y = 1 at the top; the area keeps the one
// position along its own axis.
inline void ScrollTo(kinwell::engine::GameObject* area, float x, float y) {
  if (!area || !area->scroll) return;
  area->scroll->position = area->scroll->horizontal ? x : 1.f - y;
}
// The app's button click; nothing when no app runs (a screen under test).
void ClickSound();
inline void DestroyObject(kinwell::engine::GameObject* obj) {
  if (auto* scene = kinwell::engine::ActiveScene(); scene && obj) scene->Destroy(obj);
}
inline void DestroyChildren(kinwell::engine::GameObject* holder) {
  if (!holder) return;
  for (auto& ch : holder->children) DestroyObject(ch.get());
}
// Removes every "," and then every "|": they separate the fields of stored task texts.
inline std::string WithoutSeparators(std::string text) {
  std::string out;
  for (char c : text)
    if (c != ',') out.push_back(c);
  std::string out2;
  for (char c : out)
    if (c != '|') out2.push_back(c);
  return out2;
}
inline bool HasSeparators(const std::string& text) {
  return text.find('|') != std::string::npos || text.find(',') != std::string::npos;
}
// Moves a count held by the slider under `holder` one step within the slider's range: the count,
// then `show`, then the slider (whose change handler sees the new count).
template <typename Show>
void StepSliderCount(kinwell::engine::GameObject* holder, int& count, int step, Show show) {
  if (!holder || !holder->slider) return;
  auto& s = *holder->slider;
  const float next = static_cast<float>(count + step);
  if (next > s.max || next < s.min) return;
  count += step;
  show();
  s.SetValue(next);
}
// A day as the full month name, a space and the day of the month: "January 10".
inline std::string MonthAndDay(kinwell::engine::DateTime day) {
  static const std::array<const char*, 12> kMonths = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  const int m = day.Month();
  return fmt::format("{0} {1}", m >= 1 && m <= 12 ? kMonths[m - 1] : "", day.Day());
}
// The first day a task can still be made for: today, unless the moment `deadline` into the
// day (when a task for it ends) has come, then tomorrow. A task is never born expired.
inline kinwell::engine::DateTime FirstOpenDay(kinwell::engine::TimeSpan deadline) {
  const auto now = kinwell::engine::Now();
  const auto today = now.Date();
  return now < today + deadline ? today : today.AddDays(1);
}
// The first open day and the `count - 1` following dates.
inline std::vector<kinwell::engine::DateTime> OpenDays(int count,
                                                       kinwell::engine::TimeSpan deadline) {
  const auto first = FirstOpenDay(deadline);
  std::vector<kinwell::engine::DateTime> days;
  for (int i = 0; i < count; ++i) days.push_back(first.AddDays(i));
  return days;
}
// True when `days` no longer starts at the first open day: the app stayed open past midnight,
// or into the first day's last moment.
inline bool DaysAreStale(const std::vector<kinwell::engine::DateTime>& days,
                         kinwell::engine::TimeSpan deadline) {
  return days.empty() || days.front() != FirstOpenDay(deadline);
}
// The day strip of a creation screen: `count` open days, the slider's whole-number range over
// them, and the first and last day's numbers.
inline std::vector<kinwell::engine::DateTime> OfferDays(int count,
                                                        kinwell::engine::TimeSpan deadline,
                                                        kinwell::engine::GameObject* slider,
                                                        kinwell::engine::GameObject* firstDay,
                                                        kinwell::engine::GameObject* lastDay) {
  auto days = OpenDays(count, deadline);
  if (slider && slider->slider) {
    auto& s = *slider->slider;
    s.min = 0;
    s.max = static_cast<float>(count - 1);
    s.wholeNumbers = true;
  }
  SetText(firstDay, std::to_string(days.front().Day()));
  SetText(lastDay, std::to_string(days.back().Day()));
  return days;
}
// The offered day a slider value points at (held to the strip's ends), shown in `chosenDay`.
inline const kinwell::engine::DateTime* ChooseDay(
    const std::vector<kinwell::engine::DateTime>& days, float value,
    kinwell::engine::GameObject* chosenDay) {
  if (days.empty()) return nullptr;
  const int index = std::clamp(static_cast<int>(value), 0, static_cast<int>(days.size()) - 1);
  SetText(chosenDay, MonthAndDay(days[index]));
  return &days[index];
}

}  // namespace taskui
