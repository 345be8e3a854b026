// `log-match TEXT...`: the log lines since the last `log` that hold one of the TEXTs; the rest are
// dropped, so a scenario can follow one screen without the whole start-up in its expected output.
#include "app/script_commands.h"
#include "app/session.h"

namespace kinwell::app {

void ScriptLogMatch(ScriptContext& ctx, const std::vector<Token>& a) {
  if (a.empty()) return ctx.Error("usage: log-match TEXT...");
  for (const auto& line : ctx.session.Logger().Drain())
    for (const auto& t : a)
      if (line.find(t.text) != std::string::npos) {
        ctx.Print(line);
        break;
      }
}

}  // namespace kinwell::app
