// `log-match TEXT...`: the log lines since the last `log` that hold one of the TEXTs; the rest are dropped,
// so a scenario can follow one screen without the whole start-up in its expected output.
#include "app/script.h"
#include "app/session.h"

namespace kinwell::app {
namespace {

const bool registered = (RegisterScriptCommand(
    "log-match", "log-match TEXT...", "the app's log lines since the last log holding one of the TEXTs (all are drained)",
    [](ScriptContext& ctx, const std::vector<Token>& a) {
      if (a.empty()) return ctx.Error("usage: log-match TEXT...");
      for (const auto& line : ctx.session.Logger().Drain())
        for (const auto& t : a)
          if (line.find(t.text) != std::string::npos) {
            ctx.Print(line);
            break;
          }
    }), true);

}  // namespace
}  // namespace kinwell::app
