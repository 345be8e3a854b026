/*
 * Keeps one non-owning pointer to the installed context; the static getters read the live parts
 * through it and give null when there is none.
 */
#include "game/GameContext.h"

#include "notifications/NotificationsManager.h"

namespace {
GameContext* installed = nullptr;
}  // namespace

GameContext::GameContext() : curve(EndorphinsCurve::DefaultPoints()) {}

GameContext::~GameContext() {
  // Destroying a context that is not installed leaves the installed one in place.
  if (installed == this) Install(nullptr);
}

GameContext* GameContext::Current() { return installed; }

void GameContext::Install(GameContext* context) { installed = context; }

LevelProgress* GameContext::LiveLevel() { return installed ? installed->level.get() : nullptr; }

NotificationsManager* GameContext::LiveNotifications() {
  return installed ? installed->notifications.get() : nullptr;
}

LevelProgress* GameContext::NewLevel(int32_t currentLevel, int32_t weekIndex) {
  // The previous model is destroyed here, so pointers to it must not be used afterwards.
  level = std::make_unique<LevelProgress>(currentLevel, weekIndex);
  return level.get();
}
