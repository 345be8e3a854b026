#pragma once
// User input on a widget, shared by the script runner and the web UI: raises the events the
// layout bound to it, or refuses it with why.
#include <string>

#include "engine/object.h"
#include "engine/result.h"

namespace kinwell::engine {

// Scroll moves a scroll area to a normalised position (0..1) and raises nothing.
enum class InputKind { Tap, Type, Slide, Toggle, Drag, Scroll };

struct UserInput {
  UserInput() = default;
  explicit UserInput(InputKind k) : kind(k) {}
  InputKind kind = InputKind::Tap;
  std::string text;  // Type
  double value = 0;  // Slide, Drag (dx), Scroll (0..1)
  bool on = false;   // Toggle
};

// Taps, switches and drags wait only where something moves. An animation that is not a
// transition (a card's swipe, a button's pop) holds the node it moves. A transition (a
// screen, sheet, modal or popup) holds its node while it only fades or while it goes, and
// while it comes it takes taps on what it draws and holds what it will cover: the nodes drawn
// under it where it comes to rest. The rest of the screen stays live. Typing and sliding go
// on: they confirm nothing, and refusing them would lose text.
struct InputGate {
  // What holds `node` now, or null when it takes input.
  static const GameObject* HeldBy(const GameObject& node);
};

// Only what a person could do: the node must be active, visible (not faded out or scaled to
// nothing), at least partly on screen, not under an input blocker drawn above it, and take
// input. Refused with why a person could not reach it, of one of these kinds:
inline constexpr int kOutOfReach = 1;  // not shown, not visible or off screen
inline constexpr int kForAMoment = 2;  // covered, held while something moves, or taking no input
Result<> CheckReachable(const GameObject& node);

// The view is this many pixels wide; its height follows the view's aspect ratio.
constexpr float kViewWidth = 1080;

// Applies the input when CheckReachable allows it and the InputGate is open (else nothing
// changes, and the refusal is of kind kOutOfReach or kForAMoment: no person could make the
// input now). A node with nothing bound to the input is refused with kind 0.
Result<> ApplyInput(GameObject& node, const UserInput& input);
const char* InputKindName(InputKind k);

}  // namespace kinwell::engine
