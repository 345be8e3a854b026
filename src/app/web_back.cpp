// The browser's Back (a phone's back gesture) in the app: it closes the sheet or panel on top
// the way the app's own controls do, and finds nothing to close on the main screen.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/web_api.h"
#include "core/AppManager.h"
#include "engine/input.h"
#include "engine/ref.h"
#include "ui/UI_Manager.h"

namespace kinwell::app {
namespace {
using engine::GameObject;

bool IsSurface(const GameObject& n) { return n.role == "dialog" || n.role == "screen"; }
bool TakesTaps(const GameObject& n) {
  return n.button && n.button->interactable && !n.button->onClick.empty();
}

// The active surfaces (dialogs and screens; sheets put aside stay active, off the screen), in
// drawing order; the main screen (the first screen); the app's back control (the main button,
// which shows a back arrow while a screen is over the main one), when the layout marks one.
struct BackSurfaces {
  std::vector<GameObject*> active;
  GameObject* base = nullptr;
  GameObject* backControl = nullptr;
};
BackSurfaces FindSurfaces(engine::Scene& scene) {
  BackSurfaces s;
  std::function<void(GameObject&)> walk = [&](GameObject& n) {
    if (!n.active || n.markedForDestroy) return;
    if (!s.base && n.role == "screen") s.base = &n;
    if (IsSurface(n)) s.active.push_back(&n);
    if (n.role == "back" && !s.backControl) s.backControl = &n;
    for (auto& c : n.children) walk(*c);
  };
  for (auto& r : scene.Roots()) walk(*r);
  return s;
}

// Whether a person could see `n` where it stands: shown, visible and on screen, whether or not
// something covers it for a moment (the short input block of a transition) or it takes no
// input now.
bool InView(const GameObject& n) {
  const auto reach = engine::CheckReachable(n);
  return reach || reach.failure().kind == engine::kForAMoment;
}

// A surface's own position is not counted where it stands (it may scroll its content), so a
// sheet slid aside is seen through what it holds.
bool SurfaceInView(const GameObject& surface) {
  for (auto& c : surface.children)
    if (c->active && !c->markedForDestroy) return InView(*c);
  return InView(surface);
}

// What closes `surface`, nearest first: its own close controls; the surface itself when it
// takes taps (a popup that runs its count to the end before it can close); for a screen over
// the main one, the app's back control.
std::vector<GameObject*> ClosersOf(GameObject& surface, GameObject* backControl) {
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
  // The main button goes back only in its back look (in the intro it opens the menu).
  const auto* app = AppManager::instance;
  const bool goesBack = app && app->UI && app->UI->MainButtonGoesBack();
  if (out.empty() && surface.role == "screen" && backControl && goesBack &&
      TakesTaps(*backControl) && InView(*backControl))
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
  GameObject* top = nullptr;
  std::vector<GameObject*> closers;
  if (seenOnTop)
    if (GameObject* seen = scene.FindById(*seenOnTop);
        seen && IsSurface(*seen) && seen->ActiveInHierarchy() && !engine::Doomed(seen)) {
      top = seen;
      if (top != base) closers = ClosersOf(*top, s.backControl);
    }
  // Else the last surface in the scene's order whose close control is in view (sheets put
  // aside stay active, off the screen).
  for (auto it = s.active.rbegin(); !top && it != s.active.rend(); ++it) {
    if (*it == base) break;
    if (!SurfaceInView(**it)) continue;
    auto found = ClosersOf(**it, s.backControl);
    if (std::any_of(found.begin(), found.end(), [](GameObject* c) { return InView(*c); })) {
      top = *it;
      closers = std::move(found);
    }
  }
  for (GameObject* closer : closers) {
    const auto tapped = engine::ApplyInput(*closer, engine::UserInput(engine::InputKind::Tap));
    const std::string& why = tapped.error();
    const bool unreachable = !tapped && tapped.failure().kind != 0;
    if (tapped) {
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
