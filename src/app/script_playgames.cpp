// `achievements` and `cloud`: what the game-services stand-in holds for the player.
#include "app/script_commands.h"
#include "services/playgames/playgames.h"

namespace kinwell::app {
namespace {

// Reports the missing service itself, so both callers print nothing more on null. The cast also
// gives null for a service of another type.
services::playgames::PlayGamesService* Find(ScriptContext& ctx) {
  auto* s = dynamic_cast<services::playgames::PlayGamesService*>(
      ctx.session.FindService(services::playgames::PlayGamesService::kName));
  if (!s) ctx.Error("the playgames stand-in is not running");
  return s;
}

}  // namespace

void ScriptAchievements(ScriptContext& ctx, const std::vector<Token>& a) {
  // Arguments are refused before the service is looked up, so a mistyped command yields one error,
  // whether or not the service is running.
  if (!a.empty()) return ctx.Error("achievements takes no arguments");
  if (auto* s = Find(ctx))
    for (const auto& l : s->AchievementLines()) ctx.Print(l);
}

void ScriptCloud(ScriptContext& ctx, const std::vector<Token>& a) {
  if (!a.empty()) return ctx.Error("cloud takes no arguments");
  if (auto* s = Find(ctx))
    for (const auto& l : s->SlotLines()) ctx.Print(l);
}

}  // namespace kinwell::app
