#pragma once
// User input on a widget, shared by the script runner and the web UI: raises the events the
// layout bound to it. Returns an empty text on success, else why the input was refused.
#include <string>

#include "engine/object.h"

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

std::string ApplyInput(GameObject& node, const UserInput& input);

// Taps, switches and drags wait while a transition animation moves a screen, sheet, modal
// or popup (whichever is on top, for its whole length) and while a controller's hold runs.
// Typing and sliding go on: they confirm nothing, and refusing them would lose text.
struct InputGate {
  // Refuses those inputs for at least `seconds` of game time from now.
  static void HoldFor(double seconds);
  static bool Closed();
};
const char* InputKindName(InputKind k);

}  // namespace kinwell::engine
