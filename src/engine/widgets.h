#pragma once
// Widget parts and animations set from code on what a controller refers to. What it refers to may
// be missing (a reference the layout leaves unset): then nothing happens. A missing part is added,
// so the value is never lost; fills stay within 0..1 and texts are valid UTF-8 (GameObject's own
// setters).
#include <string>

#include "engine/animation.h"
#include "engine/object.h"

namespace kinwell::engine {

inline void SetText(GameObject* node, const std::string& text) {
  if (node) node->SetText(text);
}
inline void SetSprite(GameObject* node, const std::string& sprite) {
  if (node) node->SetSprite(sprite);
}
inline void SetFill(GameObject* node, float fill) {
  if (node) node->SetFill(fill);
}
inline void Show(GameObject* node, bool on) {
  if (node) node->SetActive(on);
}
inline void Restart(Animation* a) {
  if (a) a->Restart();
}
inline void Backwards(Animation* a) {
  if (a) a->PlayBackwards();
}
inline std::string SpriteOf(const GameObject* node) {
  return node && node->image ? node->image->sprite : std::string();
}

}  // namespace kinwell::engine
