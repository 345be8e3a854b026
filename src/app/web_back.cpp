// The browser's Back (a phone's back gesture) in the app: it closes the sheet or panel on top
// the way the app's own controls do, and finds nothing to close on the main screen.
#include <functional>
#include <vector>

#include "app/web_api.h"
#include "engine/input.h"
#include "engine/ref.h"

namespace kinwell::app {
namespace {
using engine::GameObject;

bool IsSurface(const GameObject& n) { return n.role == "dialog" || n.role == "screen"; }
bool TakesTaps(const GameObject& n) {
  return n.button && n.button->interactable && !n.button->onClick.empty();
}

// The surfaces (dialogs and screens) that are shown and not covered, in drawing order; the
// main screen (the first screen, covered or not); the app's back control (the main button,
// which shows a back arrow while a screen is over the main one), when the layout marks one.
struct BackSurfaces {
  std::vector<GameObject*> shown;
  GameObject* base = nullptr;
  GameObject* backControl = nullptr;
};
BackSurfaces FindSurfaces(engine::Scene& scene) {
  BackSurfaces s;
  std::function<void(GameObject&)> walk = [&](GameObject& n) {
    if (!n.active || n.markedForDestroy) return;
    if (!s.base && n.role == "screen") s.base = &n;
    if (IsSurface(n) && engine::CheckReachable(n).empty()) s.shown.push_back(&n);
    if (n.role == "back" && !s.backControl) s.backControl = &n;
    for (auto& c : n.children) walk(*c);
  };
  for (auto& r : scene.Roots()) walk(*r);
  return s;
}

// What closes `surface`, nearest first: its own close controls; the surface itself when it
// takes taps (a popup that runs its count to the end before it can close); for a screen over
// the main one, the app's back control.
std::vector<GameObject*> ClosersOf(GameObject& surface, GameObject* backControl, bool isBase) {
  std::vector<GameObject*> out;
  std::function<void(GameObject&)> walk = [&](GameObject& n) {
    if (!n.active || n.markedForDestroy) return;
    // A dialog inside is closed by its own controls, not by this one's.
    if (&n != &surface && IsSurface(n)) return;
    if (n.role == "close" && TakesTaps(n)) out.push_back(&n);
    for (auto& c : n.children) walk(*c);
  };
  walk(surface);
  if (out.empty() && TakesTaps(surface)) out.push_back(&surface);
  if (out.empty() && !isBase && surface.role == "screen" && backControl && TakesTaps(*backControl))
    out.push_back(backControl);
  return out;
}

}  // namespace

BackResult GoBack(engine::Scene& scene, std::optional<uint64_t> seenOnTop) {
  BackResult result;
  BackSurfaces s = FindSurfaces(scene);
  GameObject* base = s.base;
  // The page knows what it draws on top (its styles may lift one sheet over another); the
  // surfaces' order in the scene is the fallback.
  // A sheet the page sees on top counts even while a short input block covers it after a
  // transition: its close control is then refused as a tap would be, and the page asks again.
  GameObject* top = s.shown.empty() ? nullptr : s.shown.back();
  if (seenOnTop)
    if (GameObject* seen = scene.FindById(*seenOnTop);
        seen && IsSurface(*seen) && seen->ActiveInHierarchy() && !engine::Doomed(seen))
      top = seen;
  if (!top || top == base) return result;
  for (GameObject* closer : ClosersOf(*top, s.backControl, top == base)) {
    bool unreachable = false;
    const std::string why =
        engine::ApplyInput(*closer, engine::UserInput(engine::InputKind::Tap), &unreachable);
    if (why.empty()) {
      result.closed = true;
      result.refused.clear();
      return result;
    }
    if (result.refused.empty()) {
      result.refused = why;
      result.unreachable = unreachable;
    }
  }
  return result;
}

}  // namespace kinwell::app
