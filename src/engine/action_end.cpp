#include "engine/action_end.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kinwell::engine {
namespace {
thread_local int t_depth = 0;
thread_local std::vector<std::pair<const void*, std::function<void()>>> t_waiting;
}  // namespace

void ActionOpened() { ++t_depth; }

void ActionClosed() {
  if (t_depth > 0 && --t_depth > 0) return;
  // What runs here may open and close an action of its own; it then runs its own queue.
  while (!t_waiting.empty()) {
    auto next = std::move(t_waiting.front());
    t_waiting.erase(t_waiting.begin());
    next.second();
  }
}

bool InAction() { return t_depth > 0; }

void AtActionEnd(const void* key, std::function<void()> fn) {
  if (t_depth == 0) return fn();
  if (std::any_of(t_waiting.begin(), t_waiting.end(),
                  [&](const auto& w) { return w.first == key; }))
    return;
  t_waiting.emplace_back(key, std::move(fn));
}

void DropActionEnd(const void* key) {
  std::erase_if(t_waiting, [&](const auto& w) { return w.first == key; });
}

}  // namespace kinwell::engine
