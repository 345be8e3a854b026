#pragma once
#include <optional>
#include <string>

#include "engine/object.h"
#include "history/HugHistory.h"
#include "ui/TaskUiWidgets.h"

// The bar offered for a few seconds after a hug that did not complete its task: "Hug for Mom ·
// Undo". It holds the hug by ids, so a list rebuilt meanwhile does not matter.
class UI_UndoBar : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_UndoBar)
 public:
  kinwell::engine::Ref<kinwell::engine::GameObject> undoBar;
  kinwell::engine::Ref<kinwell::engine::GameObject> undoText;
  kinwell::engine::Ref<kinwell::engine::GameObject> undoButton;
  float showSeconds = 5;

  // Replaces whatever was offered before.
  void Offer(const history::HugUndo& hug, const std::string& who);
  // A hug that cannot be taken back: nothing older stays offered either.
  void Withdraw();
  void OnClick_Undo();
  bool Offered() const { return pending_.has_value(); }

 private:
  void RefreshCards(const std::shared_ptr<TaskToDo>& record, const std::string& parentId);

  std::optional<history::HugUndo> pending_;
  taskui::PendingHide hide_;
};
