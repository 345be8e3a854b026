// `service NAME KEY VALUE...`: a stand-in's outcome setting, by the stand-in's name.
#include <fmt/format.h>

#include "app/script_commands.h"
#include "services/service.h"

namespace kinwell::app {

void ScriptService(ScriptContext& ctx, const std::vector<Token>& args) {
  // Name and key are enough to go on; with no values the service gets an empty list and decides
  // itself whether that will do.
  if (args.size() < 2) {
    ctx.Error("expected service NAME KEY VALUE...");
    return;
  }
  services::Service* s = ctx.session.FindService(args[0].text);
  if (!s) {
    ctx.Error(fmt::format("no service '{}'", args[0].text));
    return;
  }
  std::vector<std::string> values;
  for (size_t i = 2; i < args.size(); ++i) values.push_back(args[i].text);
  engine::RuntimeScope scope(&ctx.session.Runtime());
  engine::Result<> applied;
  // The result is carried out of the lambda, so a refused setting is reported after the action has
  // ended, under the service's name.
  ctx.session.Act("service " + args[0].text, [&] { applied = s->Apply(args[1].text, values); });
  if (!applied) ctx.Error(fmt::format("service {}: {}", args[0].text, applied.error()));
}

}  // namespace kinwell::app
