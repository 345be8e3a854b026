// The scheduler in `kinwell script` (the `notifications` command, `launch notification=`)
// and the reopen-from-notification call of `kinwell serve`.
#include <fmt/format.h>

#include "app/script.h"
#include "app/session.h"
#include "services/notifications/NotificationScheduler.h"

namespace kinwell::services {
namespace {

// The cast gives null both when the session has no service under that name and when the one found
// has another type, so callers test a single pointer.
NotificationScheduler* SchedulerOf(app::Session& session) {
  return dynamic_cast<NotificationScheduler*>(session.FindService(NotificationScheduler::kName));
}

std::string Line(const ScheduledNotification& n) {
  // An absent intent and an empty one print alike, as a bare "intent=" at the end of the line.
  return fmt::format("{} {} {} {} {} intent={}", n.id, StateName(n.state),
                     n.content.fireTime.ToStored(), app::QuoteText(n.content.title),
                     app::QuoteText(n.content.text), n.content.intentData.value_or(""));
}

void Register() {
  app::RegisterScriptCommand(
      "notifications", "notifications",
      "the scheduler's notifications: ID STATUS FIRE-TIME \"TITLE\" \"TEXT\" intent=DATA",
      [](app::ScriptContext& ctx, const std::vector<app::Token>& args) {
        if (!args.empty()) return ctx.Error("expected notifications (no arguments)");
        auto* scheduler = SchedulerOf(ctx.session);
        if (!scheduler) return ctx.Error("no notification scheduler");
        engine::RuntimeScope scope(&ctx.session.Runtime());
        // All() first delivers what has fallen due, so a listing can move a notification from
        // scheduled to delivered before it is printed.
        for (const auto& n : scheduler->All()) ctx.Print(Line(n));
      });
  app::RegisterLaunchOption(
      "notification", [](app::ScriptContext& ctx, const std::string& value, std::string* error) {
        auto* scheduler = SchedulerOf(ctx.session);
        if (!scheduler) {
          *error = "no notification scheduler";
          return false;
        }
        engine::RuntimeScope scope(&ctx.session.Runtime());
        return scheduler->OpenFrom(value, error);
      });
}

// Registration happens while this file's static objects are initialized; the comma expression only
// supplies a value to initialize the constant with.
const bool registered = (Register(), true);

}  // namespace

bool ReopenFromNotification(app::Session& session, const std::string& which, std::string* error) {
  auto* scheduler = SchedulerOf(session);
  if (!scheduler) {
    *error = "no notification scheduler";
    return false;
  }
  engine::RuntimeScope scope(&session.Runtime());
  // The mark applies to the next launch, so it has to be set before Quit and Launch. A refused id
  // returns here with the running session untouched, whereas a LayoutError from Launch comes after
  // the old session has already ended.
  if (!scheduler->OpenFrom(which, error)) return false;
  if (session.IsOpen()) session.Quit();
  try {
    session.Launch();
  } catch (const engine::LayoutError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace kinwell::services
