#include "engine/input.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/runtime.h"

namespace kinwell::engine {

const char* InputKindName(InputKind k) {
  switch (k) {
    case InputKind::Tap:
      return "tap";
    case InputKind::Type:
      return "type";
    case InputKind::Slide:
      return "slide";
    case InputKind::Toggle:
      return "toggle";
    case InputKind::Drag:
      return "drag";
    case InputKind::Scroll:
      return "scroll";
  }
  return "?";
}

namespace {
bool Interactable(const GameObject& n) {
  for (const GameObject* o = &n; o; o = o->parent)
    if (o->group && !o->group->interactable) return false;
  return true;
}
bool Gated(InputKind k) {
  return k == InputKind::Tap || k == InputKind::Toggle || k == InputKind::Drag;
}

// Below this opacity the page lets taps through, as a person cannot see the node.
constexpr float kMinAlpha = 0.05f;

bool Visible(const GameObject& n) {
  float alpha = 1;
  for (const GameObject* o = &n; o; o = o->parent) {
    alpha *= o->alpha * (o->group ? o->group->alpha : 1.f);
    if (o->scale.x == 0 || o->scale.y == 0) return false;
  }
  return alpha >= kMinAlpha;
}

struct Box {
  float x0, y0, x1, y1;  // y up, as the rects are
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A node drawn with another position and scale than it has now (where a moving node comes to
// rest).
struct Placed {
  const GameObject* node;
  Vec2 position, scale;
};

// Where the node is drawn, in the view's pixels (1080 wide). A root fills the view; a node
// with a rect sits in its parent's box; a node without one flows inside its parent's box,
// which stands in for its own. Position moves the box, scale grows it around its centre.
Box BoxOf(const GameObject& n, const Box& view, const Placed* as = nullptr) {
  Box b = n.parent ? BoxOf(*n.parent, view, as) : view;
  if (!n.parent) return b;
  const bool moved = as && as->node == &n;
  const Vec2 scale = moved ? as->scale : n.scale, position = moved ? as->position : n.position;
  if (n.rect) {
    const float w = b.x1 - b.x0, h = b.y1 - b.y0;
    const Rect& r = *n.rect;
    b = {b.x0 + r.anchorMin.x * w + r.offsetMin.x, b.y0 + r.anchorMin.y * h + r.offsetMin.y,
         b.x0 + r.anchorMax.x * w + r.offsetMax.x, b.y0 + r.anchorMax.y * h + r.offsetMax.y};
    const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    const float hw = (b.x1 - b.x0) / 2 * scale.x, hh = (b.y1 - b.y0) / 2 * scale.y;
    b = {cx - hw, cy - hh, cx + hw, cy + hh};
  }
  return {b.x0 + position.x, b.y0 + position.y, b.x1 + position.x, b.y1 + position.y};
}

Box ViewBox() {
  const Runtime* rt = Runtime::TryCurrent();
  const double aspect = rt && rt->viewAspect > 0 ? rt->viewAspect : 390.0 / 844.0;
  return {0, 0, kViewWidth, static_cast<float>(kViewWidth / aspect)};
}

// A placed node whose button takes no taps (an input block, a dimmed backdrop): the page
// stops a tap at it, so it shields whatever is drawn under it.
bool IsBlocker(const GameObject& n) {
  return n.rect && n.button && (!n.button->interactable || n.button->onClick.empty());
}

// The first blocker drawn above `target` (later in drawing order, not inside it) whose box
// overlaps the target's. Only what is drawn after it is walked: the later siblings of the
// target and of each of its parents, nearest first, so a tap near the end of a long list does
// not walk the cards before it.
const GameObject* CoveringBlocker(const GameObject& target, const Box& box, const Box& view) {
  for (const GameObject* a = &target; a; a = a->parent)
    if (!a->active || a->markedForDestroy) return nullptr;
  const GameObject* found = nullptr;
  std::function<void(const GameObject&)> walk = [&](const GameObject& n) {
    if (found || !n.active || n.markedForDestroy) return;
    if (IsBlocker(n) && Visible(n) && BoxOf(n, view).Overlaps(box)) {
      found = &n;
      return;
    }
    for (auto& c : n.children) walk(*c);
  };
  auto walkAfter = [&](const std::vector<std::unique_ptr<GameObject>>& list, const GameObject* n) {
    auto it = std::find_if(list.begin(), list.end(), [n](const auto& c) { return c.get() == n; });
    if (it == list.end()) return;
    for (++it; it != list.end() && !found; ++it) walk(**it);
  };
  const GameObject* root = &target;
  while (root->parent) root = root->parent;
  const Runtime* rt = Runtime::TryCurrent();
  const auto* roots = rt && rt->scene ? &rt->scene->Roots() : nullptr;
  // A node outside the open scene is covered by nothing in it.
  if (roots &&
      std::none_of(roots->begin(), roots->end(), [root](const auto& r) { return r.get() == root; }))
    return nullptr;
  for (const GameObject* n = &target; n->parent && !found; n = n->parent)
    walkAfter(n->parent->children, n);
  if (roots && !found) walkAfter(*roots, root);
  return found;
}
}  // namespace

namespace {
bool Inside(const GameObject& node, const GameObject& root) {
  for (const GameObject* o = &node; o; o = o->parent)
    if (o == &root) return true;
  return false;
}

// Whether `a` is drawn after `b` (so over it), neither holding the other.
bool DrawnAfter(const GameObject& a, const GameObject& b) {
  std::vector<const GameObject*> pa, pb;
  for (const GameObject* o = &a; o; o = o->parent) pa.insert(pa.begin(), o);
  for (const GameObject* o = &b; o; o = o->parent) pb.insert(pb.begin(), o);
  size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
  if (i == pa.size() || i == pb.size()) return false;
  const Runtime* rt = Runtime::TryCurrent();
  const auto& siblings =
      i > 0 ? pa[i - 1]->children : (rt && rt->scene ? rt->scene->Roots() : pa[0]->children);
  for (const auto& c : siblings) {
    if (c.get() == pb[i]) return true;  // b first: a comes after it
    if (c.get() == pa[i]) return false;
  }
  return false;
}

// How a playing animation moves one node of its tracks.
struct Motion {
  const GameObject* node = nullptr;
  bool moves = false;  // a position or scale track, not only a fade
  Placed rest;         // where it comes to rest
  float restAlpha = 1;
};

std::vector<Motion> MotionsOf(const Animation& a) {
  std::vector<Motion> out;
  for (const auto& tr : a.tracks) {
    const GameObject* n = a.TargetOf(tr);
    if (!n) continue;
    auto it = std::find_if(out.begin(), out.end(), [n](const Motion& m) { return m.node == n; });
    if (it == out.end()) {
      out.push_back({n, false, {n, n->position, n->scale}, n->alpha});
      it = out.end() - 1;
    }
    const float end = a.PlayingBackwards() ? tr.from : tr.to;
    Motion& m = *it;
    if (tr.property == "alpha" || tr.property == "groupAlpha") m.restAlpha = end;
    else if (tr.property == "position.x") m.rest.position.x = end, m.moves = true;
    else if (tr.property == "position.y") m.rest.position.y = end, m.moves = true;
    else if (tr.property == "scale.x") m.rest.scale.x = end, m.moves = true;
    else if (tr.property == "scale.y") m.rest.scale.y = end, m.moves = true;
    else if (tr.property == "scale") m.rest.scale = {end, end}, m.moves = true;
  }
  return out;
}
}  // namespace

const GameObject* InputGate::HeldBy(const GameObject& node) {
  const Scene* scene = ActiveScene();
  if (!scene) return nullptr;
  // Of two animations on one node the later made is applied last, so it is what moves it.
  std::vector<std::pair<Motion, bool>> moving;  // with whether a transition moves it
  for (const auto& [seq, a] : scene->playing) {
    if (!a->IsPlaying() || Doomed(a->gameObject)) continue;
    for (Motion& m : MotionsOf(*a)) {
      if (!m.node->ActiveInHierarchy()) continue;
      auto it = std::find_if(moving.begin(), moving.end(),
                             [&](const auto& e) { return e.first.node == m.node; });
      if (it == moving.end()) moving.emplace_back(m, a->transition);
      else *it = {m, a->transition};
    }
  }
  const Box view = ViewBox();
  std::optional<Box> box;
  for (const auto& [m, transition] : moving) {
    const bool inside = Inside(node, *m.node);
    // A card's swipe, a button's pop: what moves holds itself, and only itself.
    if (!transition) {
      if (inside) return m.node;
      continue;
    }
    // A screen, sheet or popup that only fades, or that goes (off the view, to nothing, faded
    // out), holds itself; one that comes takes taps on what it draws as it comes, and holds
    // what it will cover.
    const Box rest = BoxOf(*m.node, view, &m.rest);
    const bool going = m.restAlpha < kMinAlpha || m.rest.scale.x == 0 || m.rest.scale.y == 0 ||
                       !rest.Overlaps(view);
    if (!m.moves || going) {
      if (inside) return m.node;
      continue;
    }
    if (inside || !DrawnAfter(*m.node, node)) continue;
    if (!box) box = BoxOf(node, view);
    if (rest.Overlaps(*box)) return m.node;
  }
  return nullptr;
}

Result<> CheckReachable(const GameObject& node) {
  if (Doomed(&node) || !node.ActiveInHierarchy())
    return Fail(fmt::format("'{}' is not shown", node.name), kOutOfReach);
  if (!Visible(node)) return Fail(fmt::format("'{}' is not visible", node.name), kOutOfReach);
  const Box view = ViewBox();
  // A node's own position may be a scroll offset of content that overflows it (a pager):
  // where it stands is its frame without it.
  Box box = BoxOf(node, view);
  box = {box.x0 - node.position.x, box.y0 - node.position.y, box.x1 - node.position.x,
         box.y1 - node.position.y};
  if (!box.Overlaps(view)) return Fail(fmt::format("'{}' is off screen", node.name), kOutOfReach);
  if (const GameObject* b = CoveringBlocker(node, box, view))
    return Fail(fmt::format("'{}' is covered by '{}'", node.name, b->name), kForAMoment);
  if (!Interactable(node))
    return Fail(fmt::format("'{}' does not take input now", node.name), kForAMoment);
  return {};
}

Result<> ApplyInput(GameObject& node, const UserInput& in) {
  if (auto reach = CheckReachable(node); !reach) return reach;
  if (Gated(in.kind))
    if (const GameObject* holder = InputGate::HeldBy(node))
      return Fail(fmt::format("'{}' waits while '{}' moves", node.name, holder->name), kForAMoment);
  switch (in.kind) {
    case InputKind::Tap:
      if (!node.button || node.button->onClick.empty())
        return Fail(fmt::format("'{}' has no bound button", node.name));
      if (!node.button->interactable)
        return Fail(fmt::format("'{}' does not take taps now", node.name));
      Raise(node.button->onClick);
      return {};
    case InputKind::Type:
      if (!node.input) return Fail(fmt::format("'{}' is not an input field", node.name));
      node.input->SetText(in.text);
      Raise(node.input->onEndEdit, Arg(node.input->text));
      return {};
    case InputKind::Slide:
      if (!node.slider) return Fail(fmt::format("'{}' is not a slider", node.name));
      node.slider->SetValue(static_cast<float>(in.value));
      return {};
    case InputKind::Toggle:
      if (!node.toggle) return Fail(fmt::format("'{}' is not an on/off switch", node.name));
      node.toggle->SetIsOn(in.on);
      return {};
    case InputKind::Drag:
      if (!node.drag || (node.drag->onDrag.empty() && node.drag->onEndDrag.empty()))
        return Fail(fmt::format("'{}' has no bound drag", node.name));
      Raise(node.drag->onDrag, Arg(in.value));
      Raise(node.drag->onEndDrag, Arg(in.value));
      return {};
    case InputKind::Scroll:
      if (!node.scroll) return Fail(fmt::format("'{}' is not a scroll area", node.name));
      node.scroll->position = static_cast<float>(std::clamp(in.value, 0.0, 1.0));
      return {};
  }
  return Fail("unknown input");
}

}  // namespace kinwell::engine
