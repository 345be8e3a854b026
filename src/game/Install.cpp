#include "game/Install.h"

#include "cloud/CloudSaveManager.h"
#include "game/GameContext.h"
#include "game/Progress.h"

namespace game {

void Install(GameContext* context) {
  GameContext::Install(context);
  // The cloud slot reads values but cannot name the rules that merge them.
  CloudVariables::mergeLoaded = &SetLevelProgressFromCloud;
}

}  // namespace game
