#pragma once
// What the rules of play work with: the live level model, the endorphins curve and the
// scene's notifications manager. The session owns one and installs it while the app is open;
// the rules read it here and hand the parts down to the layers below, which never ask the
// app above for them.
#include <cstdint>
#include <memory>

#include "engine/ref.h"
#include "game/LevelProgress.h"
#include "progression/EndorphinsCurve.h"

class NotificationsManager;

class GameContext {
 public:
  GameContext();
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // The installed context, or null when no app is open (a model used on its own).
  static GameContext* Current();
  // Makes `context` the installed one; null installs none.
  static void Install(GameContext* context);
  // The installed context's live level model, or null.
  static LevelProgress* LiveLevel();
  // The installed context's notifications manager, or null.
  static NotificationsManager* LiveNotifications();

  // Replaces the live level model by a new one and returns it.
  LevelProgress* NewLevel(int32_t currentLevel, int32_t weekIndex);

  std::unique_ptr<LevelProgress> level;
  EndorphinsCurve curve;
  kinwell::engine::Ref<NotificationsManager> notifications;
};
