// Scene commands of `kinwell script`: user input on referenced widgets, the scene tree, and
// the view's aspect ratio.
#include <charconv>

#include <fmt/format.h>

#include "app/script_commands.h"
#include "engine/input.h"
#include "engine/snapshot.h"

namespace kinwell::app {
namespace {

std::optional<double> Number(const std::string& t) {
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up, so `0.5x` is refused instead of being read as 0.5.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return {};
  return v;
}

// OBJECT.NAME -> the node of that layout reference.
engine::GameObject* RefNode(ScriptContext& ctx, const std::string& text) {
  if (!ctx.session.IsOpen()) {
    ctx.Error("the app is not running (use launch)");
    return nullptr;
  }
  const auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
    ctx.Error(fmt::format("expected OBJECT.NAME, got '{}'", text));
    return nullptr;
  }
  const std::string object = text.substr(0, dot), name = text.substr(dot + 1);
  // Resolving also builds rows the scene had deferred, so a reference into them can be found on
  // the first try.
  auto target = ResolveTarget(ctx.session, object);
  if (!target) {
    ctx.Error(target.error());
    return nullptr;
  }
  const auto* ref = target->info->FindRef(name);
  if (!ref) {
    ctx.Error(fmt::format("{} has no reference {}", object, name));
    return nullptr;
  }
  engine::GameObject* node = ref->node(target->self);
  // Null is returned in this case too, so for callers a null node always means that the error has
  // been printed.
  if (!node) ctx.Error(fmt::format("{}.{} is not set", object, name));
  return node;
}

void Input(ScriptContext& ctx, const std::string& target, const engine::UserInput& in) {
  engine::GameObject* node = RefNode(ctx, target);
  if (!node) return;
  // Carries the outcome out of the action's lambda; empty means the input was accepted. The error
  // is then reported under the target as the script wrote it, while the action is named after the
  // node.
  std::string err;
  ctx.session.ActWhenWritable(fmt::format("{} {}", engine::InputKindName(in.kind), node->name),
                              [&] { err = engine::ApplyInput(*node, in).error(); });
  if (!err.empty())
    ctx.Error(fmt::format("{} {}: {}", engine::InputKindName(in.kind), target, err));
}

void Tree(ScriptContext& ctx, const engine::GameObject& n, int depth) {
  // Returning before the children are visited hides the whole subtree of an inactive node, even
  // where a child is active itself.
  if (!n.active || n.markedForDestroy) return;
  std::string classes;
  // The first class opens the bracket and later ones add a comma, so two components give ` [A,B]`
  // and a node without components gets no brackets.
  for (auto& c : n.components) classes += (classes.empty() ? " [" : ",") + c->ClassName();
  if (!classes.empty()) classes += "]";
  ctx.Print(
      fmt::format("{:{}}{}{}: {}", "", depth * 2, n.name, classes, engine::DescribeNodeState(n)));
  for (auto& ch : n.children) Tree(ctx, *ch, depth + 1);
}

// slide and drag: OBJECT.NAME and a number.
void ValueInput(ScriptContext& ctx, const std::vector<Token>& a, engine::InputKind kind,
                const char* expected) {
  // A wrong argument count and an unreadable number both leave `v` empty and share the caller's
  // message.
  auto v = a.size() == 2 ? Number(a[1].text) : std::nullopt;
  if (!v) return ctx.Error(expected);
  engine::UserInput in(kind);
  in.value = *v;
  Input(ctx, a[0].text, in);
}

}  // namespace

void ScriptTap(ScriptContext& ctx, const std::vector<Token>& a) {
  if (a.size() != 1) return ctx.Error("expected tap OBJECT.NAME");
  Input(ctx, a[0].text, engine::UserInput(engine::InputKind::Tap));
}

void ScriptType(ScriptContext& ctx, const std::vector<Token>& a) {
  if (a.size() != 2) return ctx.Error("expected type OBJECT.NAME TEXT (quote text with spaces)");
  engine::UserInput in(engine::InputKind::Type);
  in.text = a[1].text;
  Input(ctx, a[0].text, in);
}

void ScriptSlide(ScriptContext& ctx, const std::vector<Token>& a) {
  ValueInput(ctx, a, engine::InputKind::Slide, "expected slide OBJECT.NAME VALUE");
}

void ScriptToggle(ScriptContext& ctx, const std::vector<Token>& a) {
  if (a.size() != 2 || (a[1].text != "on" && a[1].text != "off"))
    return ctx.Error("expected toggle OBJECT.NAME on|off");
  engine::UserInput in(engine::InputKind::Toggle);
  in.on = a[1].text == "on";
  Input(ctx, a[0].text, in);
}

void ScriptDrag(ScriptContext& ctx, const std::vector<Token>& a) {
  ValueInput(ctx, a, engine::InputKind::Drag, "expected drag OBJECT.NAME DX");
}

void ScriptTree(ScriptContext& ctx, const std::vector<Token>& a) {
  if (a.size() > 1) return ctx.Error("expected tree [OBJECT.NAME]");
  if (a.size() == 1) {
    if (auto* node = RefNode(ctx, a[0].text)) Tree(ctx, *node, 0);
    return;
  }
  // RefNode does this check and the deferred build for a subtree; the whole scene does not pass
  // through it, so both are repeated here.
  if (!ctx.session.IsOpen()) return ctx.Error("the app is not running (use launch)");
  if (auto* scene = ctx.session.Scene(); scene->buildDeferred)
    ctx.session.Act("build rows", [build = scene->buildDeferred] { build(); });
  // The scene is fetched again because the build ran as a session action, and a failed action can
  // reopen the app with another scene.
  for (auto& r : ctx.session.Scene()->Roots()) Tree(ctx, *r, 0);
}

void ScriptAspect(ScriptContext& ctx, const std::vector<Token>& a) {
  auto v = a.size() == 1 ? Number(a[0].text) : std::nullopt;
  // 0 and 10.5 are refused, while 10 itself is accepted.
  if (!v || *v <= 0 || *v > 10) return ctx.Error("expected aspect RATIO (a number above 0)");
  // Only stores the ratio; a scene that is already open is not laid out again here.
  ctx.session.Runtime().viewAspect = *v;
}

}  // namespace kinwell::app
