// `log-match TEXT`: the log lines since the last `log` that hold TEXT; the rest are dropped,
// so a scenario can follow one screen without the whole start-up in its expected output.
#include "app/script.h"
#include "app/session.h"

namespace kinwell::app {
namespace {

const bool registered = (RegisterScriptCommand(
    "log-match", "log-match TEXT", "the app's log lines since the last log holding TEXT (all are drained)",
    [](ScriptContext& ctx, const std::vector<Token>& a) {
      if (a.size() != 1) return ctx.Error("usage: log-match TEXT");
      for (const auto& line : ctx.session.Logger().Drain())
        if (line.find(a[0].text) != std::string::npos) ctx.Print(line);
    }), true);

}  // namespace
}  // namespace kinwell::app
