#pragma once
// Puts the rules in place for a running app: installs its context (null: none) and hands the
// layers below what they call back into (the cloud slot's merge of loaded values).
class GameContext;

namespace game {

void Install(GameContext* context);

}  // namespace game
