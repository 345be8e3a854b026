// `service NAME KEY VALUE...`: a stand-in's outcome setting, by the stand-in's name.
#include <fmt/format.h>

#include "app/script.h"
#include "services/service.h"

namespace kinwell::services {

std::string SettingsHelpText() {
  // Stand-ins make no files until used, so throw-away ones can list their settings.
  auto all = MakeServices({"/nonexistent/kinwell-help", "/nonexistent/kinwell-help/cloud"});
  std::string out = "\nService settings (service NAME KEY VALUE...):\n";
  for (auto& s : all)
    for (const auto& line : s->SettingsHelp()) out += fmt::format("  {} {}\n", s->Name(), line);
  return out;
}

namespace {
// The initializer runs while the program's statics are set up, so the command registers itself
// without being called from anywhere; the returned true only gives the constant a value.
const bool registered = [] {
  app::RegisterScriptCommand(
      "service", "service NAME KEY VALUE...",
      "a stand-in's outcome setting (listed below); works with the app open or closed",
      [](app::ScriptContext& ctx, const std::vector<app::Token>& args) {
        // Only the name and the key are required. A key without values reaches Apply with an empty
        // vector, so judging the number of values is left to the service.
        if (args.size() < 2) {
          ctx.Error("expected service NAME KEY VALUE...");
          return;
        }
        Service* s = ctx.session.FindService(args[0].text);
        if (!s) {
          ctx.Error(fmt::format("no service '{}'", args[0].text));
          return;
        }
        std::vector<std::string> values;
        // For `service playgames delay 2`, args[0] is the name, args[1] the key, and values
        // becomes {"2"}.
        for (size_t i = 2; i < args.size(); ++i) values.push_back(args[i].text);
        std::string error;
        engine::RuntimeScope scope(&ctx.session.Runtime());
        bool ok = false;
        // `ok` starts false and is read right after Act, so a setting counts as accepted only if
        // Apply ran and returned true by then.
        ctx.session.Act("service " + args[0].text, [&] { ok = s->Apply(args[1].text, values, &error); });
        if (!ok) ctx.Error(fmt::format("service {}: {}", args[0].text, error));
      });
  return true;
}();
}  // namespace

}  // namespace kinwell::services
