#include "engine/input.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/runtime.h"

namespace kinwell::engine {

const char* InputKindName(InputKind k) {
  switch (k) {
    case InputKind::Tap: return "tap";
    case InputKind::Type: return "type";
    case InputKind::Slide: return "slide";
    case InputKind::Toggle: return "toggle";
    case InputKind::Drag: return "drag";
    case InputKind::Scroll: return "scroll";
  }
  return "?";
}

namespace {
bool Interactable(const GameObject& n) {
  for (const GameObject* o = &n; o; o = o->parent)
    if (o->group && !o->group->interactable) return false;
  return true;
}
double GameTime() {
  auto* rt = Runtime::TryCurrent();
  return rt && rt->loop ? rt->loop->Time() : 0;
}
bool Gated(InputKind k) {
  return k == InputKind::Tap || k == InputKind::Toggle || k == InputKind::Drag;
}
}  // namespace

void InputGate::HoldFor(double seconds) {
  if (Scene* scene = ActiveScene())
    scene->inputHoldUntil = std::max(scene->inputHoldUntil, GameTime() + seconds);
}

bool InputGate::Closed() {
  const Scene* scene = ActiveScene();
  if (!scene) return false;
  return GameTime() < scene->inputHoldUntil - 1e-9 || Animations::AnyTransitionPlaying(*scene);
}

std::string ApplyInput(GameObject& node, const UserInput& in) {
  if (Doomed(&node) || !node.ActiveInHierarchy())
    return fmt::format("'{}' is not shown", node.name);
  if (!Interactable(node)) return fmt::format("'{}' does not take input now", node.name);
  if (Gated(in.kind) && InputGate::Closed())
    return fmt::format("'{}' does not take input while the screen moves", node.name);
  switch (in.kind) {
    case InputKind::Tap:
      if (!node.button || node.button->onClick.empty())
        return fmt::format("'{}' has no bound button", node.name);
      if (!node.button->interactable) return fmt::format("'{}' does not take taps now", node.name);
      Raise(node.button->onClick);
      return "";
    case InputKind::Type:
      if (!node.input) return fmt::format("'{}' is not an input field", node.name);
      node.input->SetText(in.text);
      Raise(node.input->onEndEdit, Arg(node.input->text));
      return "";
    case InputKind::Slide:
      if (!node.slider) return fmt::format("'{}' is not a slider", node.name);
      node.slider->SetValue(static_cast<float>(in.value));
      return "";
    case InputKind::Toggle:
      if (!node.toggle) return fmt::format("'{}' is not an on/off switch", node.name);
      node.toggle->SetIsOn(in.on);
      return "";
    case InputKind::Drag:
      if (!node.drag || (node.drag->onDrag.empty() && node.drag->onEndDrag.empty()))
        return fmt::format("'{}' has no bound drag", node.name);
      Raise(node.drag->onDrag, Arg(in.value));
      Raise(node.drag->onEndDrag, Arg(in.value));
      return "";
    case InputKind::Scroll:
      if (!node.scroll) return fmt::format("'{}' is not a scroll area", node.name);
      node.scroll->position = static_cast<float>(std::clamp(in.value, 0.0, 1.0));
      return "";
  }
  return "unknown input";
}

}  // namespace kinwell::engine
