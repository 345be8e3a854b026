#pragma once
// Small node helpers shared by the complex task screens.
#include <string>

#include "engine/object.h"
#include "engine/runtime.h"

namespace ctask_ui {

inline void SetText(kinwell::engine::GameObject* node, const std::string& text) {
  if (!node) return;
  if (!node->text) node->text.emplace();
  node->text->text = text;
}
inline void Show(kinwell::engine::GameObject* node, bool on) {
  if (node) node->SetActive(on);
}
inline void SetSprite(kinwell::engine::GameObject* node, const std::string& sprite) {
  if (!node) return;
  if (!node->image) node->image.emplace();
  node->image->sprite = sprite;
}
inline void SetFill(kinwell::engine::GameObject* node, float fill) {
  if (!node) return;
  if (!node->image) node->image.emplace();
  node->image->fill = fill;
}
// Every child of `holder` leaves at the end of the frame.
inline void DestroyChildren(kinwell::engine::GameObject* holder) {
  auto* scene = kinwell::engine::ActiveScene();
  if (!holder || !scene) return;
  for (auto& child : holder->children) scene->Destroy(child.get());
}

}  // namespace ctask_ui
