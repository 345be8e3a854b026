// The scheduler in `kinwell script`: the `notifications` command and `launch notification=`.
#include <fmt/format.h>

#include "app/script_commands.h"
#include "app/session.h"
#include "services/notifications/NotificationScheduler.h"

namespace kinwell::app {
namespace {
using services::NotificationScheduler;
using services::ScheduledNotification;

NotificationScheduler* SchedulerOf(Session& session) {
  // The cast gives null both when no service has this name and when the one found is of another
  // type, so callers need a single check.
  return dynamic_cast<NotificationScheduler*>(session.FindService(NotificationScheduler::kName));
}

std::string Line(const ScheduledNotification& n) {
  // Title and text are quoted because they may hold spaces, which otherwise separate the fields.
  return fmt::format("{} {} {} {} {} intent={}", n.id, StateName(n.state),
                     n.content.fireTime.ToStored(), QuoteText(n.content.title),
                     QuoteText(n.content.text), n.content.intentData.value_or(""));
}

}  // namespace

void ScriptNotifications(ScriptContext& ctx, const std::vector<Token>& args) {
  if (!args.empty()) return ctx.Error("expected notifications (no arguments)");
  auto* scheduler = SchedulerOf(ctx.session);
  if (!scheduler) return ctx.Error("no notification scheduler");
  engine::RuntimeScope scope(&ctx.session.Runtime());
  for (const auto& n : scheduler->All()) ctx.Print(Line(n));
}

engine::Result<> LaunchFromNotification(ScriptContext& ctx, const std::string& value) {
  auto* scheduler = SchedulerOf(ctx.session);
  if (!scheduler) return engine::Fail("no notification scheduler");
  engine::RuntimeScope scope(&ctx.session.Runtime());
  // ScriptLaunch calls this before it opens the app, so a failure returned here keeps the app from
  // being launched and is printed as the error of the `launch` line.
  return scheduler->OpenFrom(value);
}

}  // namespace kinwell::app
