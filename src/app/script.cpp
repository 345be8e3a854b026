#include "app/script.h"

#include <charconv>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "engine/binding.h"
#include "engine/text.h"

namespace kinwell::app {
namespace {

struct Command {
  std::string usage;
  std::string help;
  ScriptHandler handler;
};

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> c;
  return c;
}
std::vector<std::string>& CommandOrder() {
  static std::vector<std::string> o;
  return o;
}
std::map<std::string, std::function<ScriptTarget()>>& Targets() {
  static std::map<std::string, std::function<ScriptTarget()>> t;
  return t;
}
std::map<std::string, LaunchOptionHandler>& LaunchOptions() {
  static std::map<std::string, LaunchOptionHandler> l;
  return l;
}
NodeDescriber& Describer() {
  static NodeDescriber d;
  return d;
}

// The whole text as a number of type T, or nothing.
template <typename T>
std::optional<T> ParseWhole(const std::string& t) {
  T v{};
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return {};
  return v;
}

std::optional<double> ParseNumber(const std::string& t) { return ParseWhole<double>(t); }

std::string PrefLine(const std::string& key, const engine::PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return fmt::format("{} = int {}", key, *i);
  if (auto* f = std::get_if<float>(&v)) return fmt::format("{} = float {}", key, engine::FloatText(*f, true));
  return fmt::format("{} = text {}", key, QuoteText(std::get<std::string>(v)));
}

bool RequireOpen(ScriptContext& ctx) {
  if (ctx.session.IsOpen()) return true;
  ctx.Error("the app is not running (use launch)");
  return false;
}

// OBJECT.NAME split at the first dot.
bool SplitTarget(ScriptContext& ctx, const std::string& text, std::string* object,
                 std::string* name) {
  const auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
    ctx.Error(fmt::format("expected OBJECT.NAME, got '{}'", text));
    return false;
  }
  *object = text.substr(0, dot);
  *name = text.substr(dot + 1);
  return true;
}

void DrainLines(ScriptContext& ctx, const std::vector<std::string>& lines) {
  for (const auto& l : lines) ctx.Print(l);
}

void RegisterBuiltins() {
  RegisterScriptCommand("clock", "clock YYYY-MM-DD HH:MM:SS", "set the virtual local wall clock",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        std::optional<engine::DateTime> t;
        if (a.size() == 2) t = ParseClock(a[0].text, a[1].text);
        if (!t) return ctx.Error("expected clock YYYY-MM-DD HH:MM:SS");
        ctx.session.Virtual()->Set(*t);
      });
  RegisterScriptCommand("advance", "advance SECONDS",
      "run frames of 1/60 s until that much game time has passed",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        auto s = a.size() == 1 ? ParseNumber(a[0].text) : std::nullopt;
        if (!s) return ctx.Error("expected advance SECONDS (a number, 0 or more)");
        if (auto why = engine::CheckClockStep(ctx.session.Clock().Now(), *s); !why.empty())
          return ctx.Error(fmt::format("advance {}: {}", a[0].text, why));
        if (!ctx.session.IsOpen()) {
          // A closed app runs no frames; the wall clock still moves.
          ctx.session.Virtual()->Advance(engine::TimeSpan::FromSeconds(*s));
          return;
        }
        ctx.session.Advance(*s);
      });
  RegisterScriptCommand("launch", "launch [notification=ID|latest]", "open the app",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        for (const auto& t : a) {
          const auto eq = t.text.find('=');
          if (eq == std::string::npos) return ctx.Error(fmt::format("unknown launch option '{}'", t.text));
          const std::string key = t.text.substr(0, eq);
          auto it = LaunchOptions().find(key);
          if (it == LaunchOptions().end()) return ctx.Error(fmt::format("unknown launch option '{}'", key));
          std::string err;
          if (!it->second(ctx, t.text.substr(eq + 1), &err)) return ctx.Error(err);
        }
        try {
          ctx.session.Launch();
        } catch (const engine::LayoutError& e) {
          ctx.Error(e.what());
        }
      });
  RegisterScriptCommand("quit", "quit", "close the app; stored data remains",
      [](ScriptContext& ctx, const std::vector<Token>&) {
        if (RequireOpen(ctx)) ctx.session.Quit();
      });
  RegisterScriptCommand("call", "call OBJECT.ACTION [ARG ...]", "run a public action",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        if (a.empty()) return ctx.Error("expected call OBJECT.ACTION [ARG ...]");
        if (!RequireOpen(ctx)) return;
        std::string object, name, err;
        if (!SplitTarget(ctx, a[0].text, &object, &name)) return;
        auto target = ResolveTarget(ctx.session, object, &err);
        if (!target) return ctx.Error(err);
        const auto* action = target->info->FindAction(name);
        if (!action) return ctx.Error(fmt::format("{} has no action {}", object, name));
        engine::Args args;
        for (size_t i = 1; i < a.size(); ++i) args.push_back(TokenToArg(a[i]));
        try {
          ctx.session.ActWhenWritable(a[0].text, [&] { action->invoke(target->self, args); });
        } catch (const engine::BindingError& e) {
          ctx.Error(fmt::format("{}.{}: {}", object, name, e.what()));
        }
      });
  RegisterScriptCommand("get", "get OBJECT.NAME", "print a reference's node state or a field",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        if (a.size() != 1) return ctx.Error("expected get OBJECT.NAME");
        if (!RequireOpen(ctx)) return;
        std::string object, name, err;
        if (!SplitTarget(ctx, a[0].text, &object, &name)) return;
        auto target = ResolveTarget(ctx.session, object, &err);
        if (!target) return ctx.Error(err);
        engine::RuntimeScope scope(&ctx.session.Runtime());
        if (const auto* f = target->info->FindField(name))
          return ctx.Print(fmt::format("{}.{} = {}", object, name, f->get(target->self)));
        if (const auto* r = target->info->FindRef(name)) {
          const engine::GameObject* node = r->node(target->self);
          if (!node) return ctx.Print(fmt::format("{}.{}: none", object, name));
          return ctx.Print(fmt::format("{}.{}: {}", object, name, DescribeNode(*node)));
        }
        ctx.Error(fmt::format("{} has no field or reference {}", object, name));
      });
  RegisterScriptCommand("pref", "pref KEY", "print a stored value",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        if (a.size() != 1) return ctx.Error("expected pref KEY (quote a key with spaces)");
        const engine::PrefValue* v = ctx.session.Prefs().Find(a[0].text);
        if (!v) return ctx.Print(a[0].text + " absent");
        ctx.Print(PrefLine(a[0].text, *v));
      });
  RegisterScriptCommand("pref-set", "pref-set KEY int|float|text VALUE", "store a value",
      [](ScriptContext& ctx, const std::vector<Token>& a) {
        if (a.size() != 3) return ctx.Error("expected pref-set KEY int|float|text VALUE");
        const std::string& key = a[0].text;
        const std::string& kind = a[1].text;
        const std::string& value = a[2].text;
        engine::PrefValue v;
        if (kind == "int") {
          auto i = ParseWhole<int32_t>(value);
          if (!i) return ctx.Error(fmt::format("'{}' is not a 32-bit integer", value));
          v = *i;
        } else if (kind == "float") {
          auto f = ParseWhole<float>(value);
          if (!f) return ctx.Error(fmt::format("'{}' is not a number", value));
          v = *f;
        } else if (kind == "text") {
          v = value;
        } else {
          return ctx.Error(fmt::format("unknown kind '{}' (int, float or text)", kind));
        }
        ctx.session.ActWhenWritable("pref-set " + key, [&] { ctx.session.Prefs().Set(key, v); });
      });
  RegisterScriptCommand("prefs", "prefs", "print every stored key, sorted",
      [](ScriptContext& ctx, const std::vector<Token>&) {
        for (const auto& [k, v] : ctx.session.Prefs().Sorted()) ctx.Print(PrefLine(k, v));
      });
  RegisterScriptCommand("log", "log", "the app's log lines since the last call",
      [](ScriptContext& ctx, const std::vector<Token>&) { DrainLines(ctx, ctx.session.Logger().Drain()); });
  RegisterScriptCommand("sounds", "sounds", "the sound cues played since the last call",
      [](ScriptContext& ctx, const std::vector<Token>&) { DrainLines(ctx, ctx.session.Sound().Drain()); });
}

const bool builtins = (RegisterBuiltins(), true);

}  // namespace

std::optional<engine::DateTime> ParseClock(const std::string& date, const std::string& time) {
  int y, mo, d, h, mi, s;
  char c1, c2, c3, c4;
  std::istringstream a(date), b(time);
  if (!(a >> y >> c1 >> mo >> c2 >> d) || c1 != '-' || c2 != '-' || a.peek() != EOF) return {};
  if (!(b >> h >> c3 >> mi >> c4 >> s) || c3 != ':' || c4 != ':' || b.peek() != EOF) return {};
  if (!engine::DateTime::IsValid(y, mo, d, h, mi, s)) return {};
  return engine::DateTime(y, mo, d, h, mi, s);
}

void ScriptContext::Print(const std::string& text) { out << text << '\n'; }

void ScriptContext::Error(const std::string& reason) {
  failed = true;
  out << "error: " << line << ": " << reason << '\n';
}

void RegisterScriptCommand(const std::string& name, const std::string& usage,
                           const std::string& help, ScriptHandler handler) {
  if (!Commands().count(name)) CommandOrder().push_back(name);
  Commands()[name] = Command{usage, help, std::move(handler)};
}

void RegisterScriptTarget(const std::string& name, std::function<ScriptTarget()> find) {
  Targets()[name] = std::move(find);
}

void RegisterLaunchOption(const std::string& key, LaunchOptionHandler handler) {
  LaunchOptions()[key] = std::move(handler);
}

void SetNodeDescriber(NodeDescriber describer) { Describer() = std::move(describer); }

std::string DescribeNode(const engine::GameObject& node) {
  if (Describer()) return Describer()(node);
  return fmt::format("active={}", node.active ? 1 : 0);
}

std::string QuoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') { out += "\\n"; continue; }
    out += c;
  }
  return out + "\"";
}

std::optional<std::vector<Token>> Tokenize(const std::string& line, std::string* error) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size()) { t.text += line[i++]; continue; }
        if (d == '"') { closed = true; break; }
        t.text += d;
      }
      if (!closed) {
        *error = "unterminated quote";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') {  // key="quoted value" inside a word
          ++i;
          while (i < line.size() && line[i] != '"') t.text += line[i++];
          if (i >= line.size()) { *error = "unterminated quote"; return std::nullopt; }
          ++i;
          continue;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

engine::Arg TokenToArg(const Token& t) {
  if (t.quoted) return t.text;
  if (auto i = ParseWhole<int64_t>(t.text)) return *i;
  if (auto d = ParseNumber(t.text)) return *d;
  return t.text;
}

std::optional<ScriptTarget> ResolveTarget(Session& s, const std::string& object,
                                          std::string* error) {
  // A script reaches every node, also those the screen has not built yet.
  if (s.IsOpen() && s.Scene()->buildDeferred)
    s.Act("build rows", [build = s.Scene()->buildDeferred] { build(); });
  if (auto it = Targets().find(object); it != Targets().end()) {
    engine::RuntimeScope scope(&s.Runtime());
    ScriptTarget t = it->second();
    if (!t.self || !t.info) {
      *error = fmt::format("{} does not exist now", object);
      return std::nullopt;
    }
    return t;
  }
  std::string cls = object;
  std::optional<size_t> index;
  if (const auto hash = object.find('#'); hash != std::string::npos) {
    cls = object.substr(0, hash);
    index = ParseWhole<size_t>(object.substr(hash + 1));
    if (!index) {
      *error = fmt::format("bad instance number in '{}'", object);
      return std::nullopt;
    }
  }
  const engine::ClassInfo* info = engine::ClassRegistry::Get().Find(cls);
  if (!info) {
    *error = fmt::format("no class {}", cls);
    return std::nullopt;
  }
  auto live = s.Scene()->FindByClass(cls);
  if (index) {
    if (*index >= live.size()) {
      *error = fmt::format("{} has {} live instance(s)", cls, live.size());
      return std::nullopt;
    }
    return ScriptTarget{info->self(live[*index]), info};
  }
  if (live.size() != 1) {
    *error = live.empty() ? fmt::format("no live {}", cls)
                          : fmt::format("{} live instances of {}: use {}#N", live.size(), cls, cls);
    return std::nullopt;
  }
  return ScriptTarget{info->self(live[0]), info};
}

int RunScript(Session& session, std::istream& in, std::ostream& out) {
  ScriptContext ctx(session, out);
  std::string line;
  while (std::getline(in, line)) {
    ++ctx.line;
    line = engine::CleanText(line, fmt::format("script line {}", ctx.line));
    std::string err;
    auto tokens = Tokenize(line, &err);
    if (!tokens) {
      ctx.Error(err);
      continue;
    }
    if (tokens->empty()) continue;
    const std::string name = tokens->front().text;
    auto it = Commands().find(name);
    if (it == Commands().end()) {
      ctx.Error(fmt::format("unknown command '{}'", name));
      continue;
    }
    std::vector<Token> args(tokens->begin() + 1, tokens->end());
    try {
      it->second.handler(ctx, args);
    } catch (const std::exception& e) {
      ctx.Error(e.what());
    }
    // Worker continuations posted by the command are run before the next one.
    if (session.IsOpen()) session.Act("worker answers", [&] { session.Loop().DrainPosted(); });
    // A failed action says so; the app was already reopened from the store.
    for (const auto& message : session.TakeFailures()) ctx.Error(message);
    out.flush();
  }
  return ctx.failed ? 1 : 0;
}

std::string ScriptHelp() {
  std::string out =
      "Commands (one a line; '#' starts a comment; in tests/scenarios a comment line\n"
      "'#> TEXT' names an output line the case checks, see run_scenario.sh):\n";
  for (const auto& name : CommandOrder()) {
    const auto& c = Commands()[name];
    out += fmt::format("  {:<44} {}\n", c.usage, c.help);
  }
  return out;
}

}  // namespace kinwell::app
