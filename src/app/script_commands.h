#pragma once
// The commands of `kinwell script`, one function each, defined by the adapter files of
// src/app; script.cpp lists them all in one table.
#include <string>
#include <vector>

#include "app/script.h"

namespace kinwell::app {

using ScriptArgs = std::vector<Token>;

// script_scene.cpp: user input on referenced widgets, the scene tree, the view's shape.
void ScriptTap(ScriptContext& ctx, const ScriptArgs& a);
void ScriptType(ScriptContext& ctx, const ScriptArgs& a);
void ScriptSlide(ScriptContext& ctx, const ScriptArgs& a);
void ScriptToggle(ScriptContext& ctx, const ScriptArgs& a);
void ScriptDrag(ScriptContext& ctx, const ScriptArgs& a);
void ScriptTree(ScriptContext& ctx, const ScriptArgs& a);
void ScriptAspect(ScriptContext& ctx, const ScriptArgs& a);

// script_log_match.cpp
void ScriptLogMatch(ScriptContext& ctx, const ScriptArgs& a);

// script_playgames.cpp: what the game-services stand-in holds.
void ScriptAchievements(ScriptContext& ctx, const ScriptArgs& a);
void ScriptCloud(ScriptContext& ctx, const ScriptArgs& a);

// script_notifications.cpp: the scheduler, and `launch notification=ID|latest`.
void ScriptNotifications(ScriptContext& ctx, const ScriptArgs& a);
engine::Result<> LaunchFromNotification(ScriptContext& ctx, const std::string& value);

// script_service.cpp: a stand-in's outcome setting.
void ScriptService(ScriptContext& ctx, const ScriptArgs& a);

// script_targets.cpp: `LevelProgress`, the app manager's live model.
ScriptTarget LiveLevelProgress();

}  // namespace kinwell::app
