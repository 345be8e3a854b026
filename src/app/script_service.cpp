// `service NAME SETTING VALUE...`: an outcome setting of a stand-in.
#include <fmt/format.h>

#include "app/script.h"

namespace kinwell::app {
namespace {

const bool registered = [] {
  RegisterScriptCommand("service", "service NAME SETTING VALUE...",
      "an outcome setting of a stand-in (see the settings below)",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        if (a.size() < 2) return ctx.Error("expected service NAME SETTING VALUE...");
        auto* s = ctx.session.FindService(a[0].text);
        if (!s) return ctx.Error(fmt::format("no service '{}'", a[0].text));
        std::vector<std::string> values;
        for (size_t i = 2; i < a.size(); ++i) values.push_back(a[i].text);
        std::string error;
        if (!s->Apply(a[1].text, values, &error))
          ctx.Error(fmt::format("service {} {}: {}", a[0].text, a[1].text, error));
      });
  return true;
}();

}  // namespace
}  // namespace kinwell::app
