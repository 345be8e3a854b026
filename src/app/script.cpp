/*
 * Reads commands one line at a time and runs them against a Session, writing answers and errors to
 * one output stream. RunScript cleans and tokenizes a line, looks up its first word in kCommands
 * and hands the remaining tokens to that row's handler. The handlers share a ScriptContext, which
 * carries the session, the line number for error messages, the failed flag and the optional
 * VisitKeeper. `call` and `get` go through ResolveTarget, which turns an object name into a self
 * pointer paired with its ClassInfo. After a command, an open session drains its posted work, and
 * failed actions are reported before the next line is read.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

#include <fmt/format.h>

#include "app/script_commands.h"
#include "engine/binding.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "services/analytics_record.h"

namespace kinwell::app {
namespace {

// The whole text as a number of type T, or nothing.
template <typename T>
std::optional<T> ParseWhole(const std::string& t) {
  T v{};
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use, so comparing `end` with the end of the
  // text is what refuses `12abc`. Overflow arrives in `ec`: 2147483648 as int32_t gives nothing.
  // Leading spaces and a leading '+' are refused as well.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return {};
  return v;
}

std::optional<double> ParseNumber(const std::string& t) { return ParseWhole<double>(t); }

// The last line is reached for anything that is neither int32_t nor float, and std::get throws if
// that is not a string, so a new kind of PrefValue needs its own branch. Quoting keeps a stored
// text `5` (`text "5"`) apart from the number (`int 5`).
std::string PrefLine(const std::string& key, const engine::PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return fmt::format("{} = int {}", key, *i);
  if (auto* f = std::get_if<float>(&v))
    return fmt::format("{} = float {}", key, engine::FloatText(*f, true));
  return fmt::format("{} = text {}", key, QuoteText(std::get<std::string>(v)));
}

// Writes the error itself, so a caller only has to return on false.
bool RequireOpen(ScriptContext& ctx) {
  if (ctx.session.IsOpen()) return true;
  ctx.Error("the app is not running (use launch)");
  return false;
}

// OBJECT.NAME split at the first dot.
bool SplitTarget(ScriptContext& ctx, const std::string& text, std::string* object,
                 std::string* name) {
  const auto dot = text.find('.');
  // A leading or trailing dot is refused, so both outputs are non-empty on success; on failure
  // they are left untouched. `A.b.c` gives object `A` and name `b.c`.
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

// `launch KEY=VALUE` options, run before the app opens.
struct LaunchOption {
  std::string_view key;
  // A failed result stops `launch` before the app opens, and its error becomes the command's
  // message.
  engine::Result<> (*apply)(ScriptContext&, const std::string& value);
};
constexpr LaunchOption kLaunchOptions[] = {
    {"notification", &LaunchFromNotification},
};

// Named objects that `call` and `get` reach besides components.
struct NamedTarget {
  std::string_view name;
  // A function rather than a stored pointer, so the object is looked up afresh on each use. A null
  // self or info in the answer means that it does not exist at the moment.
  ScriptTarget (*find)();
};
constexpr NamedTarget kTargets[] = {
    {"LevelProgress", &LiveLevelProgress},
};

void ScriptClock(ScriptContext& ctx, const ScriptArgs& a) {
  std::optional<engine::DateTime> t;
  // A wrong number of arguments leaves `t` empty, so it ends in the same message as a malformed
  // date.
  if (a.size() == 2) t = ParseClock(a[0].text, a[1].text);
  if (!t) return ctx.Error("expected clock YYYY-MM-DD HH:MM:SS");
  const engine::TimeSpan step = *t - ctx.session.Clock().Now();
  // The clock is set directly when no visits are kept, or when the step is zero or goes backwards.
  // Only a forward step is handed to the visits: from 10:00:00 to 10:05:00 they get five minutes
  // and a callback that advances the clock.
  if (!ctx.visits || step <= engine::TimeSpan()) return ctx.session.Virtual()->Set(*t);
  // A visible page sits through a short step as through frames.
  ctx.visits->SitThrough(step, [&ctx](engine::TimeSpan s) { ctx.session.Virtual()->Advance(s); });
}

void ScriptAdvance(ScriptContext& ctx, const ScriptArgs& a) {
  auto s = a.size() == 1 ? ParseNumber(a[0].text) : std::nullopt;
  if (!s) return ctx.Error("expected advance SECONDS (a number, 0 or more)");
  // Checked before anything moves, so a refused step leaves both the clock and the app as they
  // were.
  if (auto step = engine::CheckClockStep(ctx.session.Clock().Now(), *s); !step)
    return ctx.Error(fmt::format("advance {}: {}", a[0].text, step.error()));
  if (!ctx.session.IsOpen()) {
    // A closed app runs no frames; the wall clock still moves.
    ctx.session.Virtual()->Advance(engine::TimeSpan::FromSeconds(*s));
    return;
  }
  if (!ctx.visits) return ctx.session.Advance(*s);
  // The page's visits are looked at before every frame, as `serve` does.
  const long frames = std::lround(std::ceil(*s / Session::kFrame - 1e-6));
  // The frame count is rounded up, after taking off 1e-6 so that floating-point noise cannot add a
  // frame: at 1/60 s a frame, 1 second gives 60 and 0.02 seconds (1.2 frames) gives 2. The loop
  // also ends as soon as the app is found closed.
  for (long i = 0; i < frames && ctx.session.IsOpen(); ++i) {
    ctx.visits->Step();
    ctx.session.Frame(Session::kFrame);
  }
}

void ScriptPage(ScriptContext& ctx, const ScriptArgs& a) {
  if (a.empty() || a.size() > 2 || (a[0].text != "visible" && a[0].text != "hidden"))
    return ctx.Error("expected page visible|hidden [NAME]");
  // A page without a name is called `page`, so `page hidden` and `page hidden page` speak of the
  // same one.
  const std::string page = a.size() == 2 ? a[1].text : "page";
  if (!IsPageId(page))
    return ctx.Error(fmt::format("'{}' is not a page name (letters, digits, - or _)", page));
  if (!ctx.visits) {
    // The callback can run long after this handler has returned. Capturing a local reference by
    // reference binds to the Session it refers to, not to the local name, so the capture stays
    // valid as long as the session does.
    Session& session = ctx.session;
    ctx.visits = std::make_unique<VisitKeeper>(session, ctx.awayAfter, [&session] {
      session.Quit();
      session.Launch();
    });
  }
  if (a[0].text == "hidden") return ctx.visits->Hide(page);
  if (ctx.visits->Show(page)) ctx.Print("page visible: the app starts again");
}

void ScriptLaunch(ScriptContext& ctx, const ScriptArgs& a) {
  for (const auto& t : a) {
    const auto eq = t.text.find('=');
    if (eq == std::string::npos)
      return ctx.Error(fmt::format("unknown launch option '{}'", t.text));
    // Only the first '=' splits, so a value may hold others: `notification=a=b` has the value
    // `a=b`. Options are applied from left to right, and the first bad one returns before Launch,
    // with the earlier ones already applied.
    const std::string key = t.text.substr(0, eq);
    auto it = std::find_if(std::begin(kLaunchOptions), std::end(kLaunchOptions),
                           [&](const LaunchOption& o) { return o.key == key; });
    if (it == std::end(kLaunchOptions))
      return ctx.Error(fmt::format("unknown launch option '{}'", key));
    if (auto applied = it->apply(ctx, t.text.substr(eq + 1)); !applied)
      return ctx.Error(applied.error());
  }
  try {
    ctx.session.Launch();
  } catch (const engine::LayoutError& e) {
    ctx.Error(e.what());
  }
}

void ScriptQuit(ScriptContext& ctx, const ScriptArgs&) {
  if (RequireOpen(ctx)) ctx.session.Quit();
}

void ScriptCall(ScriptContext& ctx, const ScriptArgs& a) {
  if (a.empty()) return ctx.Error("expected call OBJECT.ACTION [ARG ...]");
  if (!RequireOpen(ctx)) return;
  std::string object, name;
  if (!SplitTarget(ctx, a[0].text, &object, &name)) return;
  auto target = ResolveTarget(ctx.session, object);
  if (!target) return ctx.Error(target.error());
  const auto* action = target->info->FindAction(name);
  if (!action) return ctx.Error(fmt::format("{} has no action {}", object, name));
  engine::Args args;
  // a[0] is the target, so the action's own arguments start at 1. TokenToArg gives them their
  // types: `5` is passed as an integer, `"5"` as text.
  for (size_t i = 1; i < a.size(); ++i) args.push_back(TokenToArg(a[i]));
  try {
    ctx.session.ActWhenWritable(a[0].text, [&] { action->invoke(target->self, args); });
  } catch (const engine::BindingError& e) {
    ctx.Error(fmt::format("{}.{}: {}", object, name, e.what()));
  }
}

void ScriptGet(ScriptContext& ctx, const ScriptArgs& a) {
  if (a.size() != 1) return ctx.Error("expected get OBJECT.NAME");
  if (!RequireOpen(ctx)) return;
  std::string object, name;
  if (!SplitTarget(ctx, a[0].text, &object, &name)) return;
  auto target = ResolveTarget(ctx.session, object);
  if (!target) return ctx.Error(target.error());
  // Opened before the lookups and kept to the end of the function, so that the field getter and
  // the node accessor both run within this session's runtime.
  engine::RuntimeScope scope(&ctx.session.Runtime());
  // Fields are tried first, so a field hides a reference of the same name. The output tells them
  // apart: a field prints with ` = `, a reference with `: `.
  if (const auto* f = target->info->FindField(name))
    return ctx.Print(fmt::format("{}.{} = {}", object, name, f->get(target->self)));
  if (const auto* r = target->info->FindRef(name)) {
    const engine::GameObject* node = r->node(target->self);
    // An unset reference is an answer here, not an error, so it does not fail the script. The
    // input commands, which need a node to act on, do report it as an error.
    if (!node) return ctx.Print(fmt::format("{}.{}: none", object, name));
    return ctx.Print(fmt::format("{}.{}: {}", object, name, DescribeNode(*node)));
  }
  ctx.Error(fmt::format("{} has no field or reference {}", object, name));
}

void ScriptPref(ScriptContext& ctx, const ScriptArgs& a) {
  if (a.size() != 1) return ctx.Error("expected pref KEY (quote a key with spaces)");
  const engine::PrefValue* v = ctx.session.Prefs().Find(a[0].text);
  // An absent key is ordinary output, so a script can check for absence without failing.
  if (!v) return ctx.Print(a[0].text + " absent");
  ctx.Print(PrefLine(a[0].text, *v));
}

void ScriptPrefSet(ScriptContext& ctx, const ScriptArgs& a) {
  if (a.size() != 3) return ctx.Error("expected pref-set KEY int|float|text VALUE");
  const std::string& key = a[0].text;
  const std::string& kind = a[1].text;
  const std::string& value = a[2].text;
  engine::PrefValue v;
  // The kind word, not the look of the value, picks the stored type: `text 5` stores a string and
  // `float 5` a float. Parsing is finished before the write below, so a refused value changes
  // nothing.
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
}

void ScriptPrefs(ScriptContext& ctx, const ScriptArgs&) {
  for (const auto& [k, v] : ctx.session.Prefs().Sorted()) ctx.Print(PrefLine(k, v));
}

void ScriptLog(ScriptContext& ctx, const ScriptArgs&) {
  // Draining empties the log, and `log-match` drains the same one, so whichever of the two runs
  // first takes the lines.
  DrainLines(ctx, ctx.session.Logger().Drain());
}

void ScriptSounds(ScriptContext& ctx, const ScriptArgs&) {
  DrainLines(ctx, ctx.session.Sound().Drain());
}

void ScriptAnalytics(ScriptContext& ctx, const ScriptArgs&) {
  DrainLines(ctx, services::DrainAnalytics());
}

// One row serves both dispatch and help: FindCommand matches `name`, ScriptHelp prints `usage` and
// `help`. `run` returns nothing; a handler reports failure through ctx.Error or by throwing, which
// RunScript turns into an error line.
struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  void (*run)(ScriptContext&, const ScriptArgs&);
};

// Every command of `kinwell script`, in the order --help lists them.
constexpr Command kCommands[] = {
    {"clock", "clock YYYY-MM-DD HH:MM:SS", "set the virtual local wall clock", &ScriptClock},
    {"advance", "advance SECONDS", "run frames of 1/60 s until that much game time has passed",
     &ScriptAdvance},
    {"launch", "launch [notification=ID|latest]", "open the app", &ScriptLaunch},
    {"quit", "quit", "close the app; stored data remains", &ScriptQuit},
    {"call", "call OBJECT.ACTION [ARG ...]", "run a public action", &ScriptCall},
    {"get", "get OBJECT.NAME", "print a reference's node state or a field", &ScriptGet},
    {"pref", "pref KEY", "print a stored value", &ScriptPref},
    {"pref-set", "pref-set KEY int|float|text VALUE", "store a value", &ScriptPrefSet},
    {"prefs", "prefs", "print every stored key, sorted", &ScriptPrefs},
    {"log", "log", "the app's log lines since the last call", &ScriptLog},
    {"sounds", "sounds", "the sound cues played since the last call", &ScriptSounds},
    {"log-match", "log-match TEXT...",
     "the app's log lines since the last log holding one of the TEXTs (all are drained)",
     &ScriptLogMatch},
    {"achievements", "achievements",
     "the game-services achievements, one a line: ID PERCENT STEPS/TOTAL", &ScriptAchievements},
    {"cloud", "cloud", "the saved-games slot: NAME version=N data=\"...\"", &ScriptCloud},
    {"tap", "tap OBJECT.NAME", "tap a referenced button", &ScriptTap},
    {"type", "type OBJECT.NAME TEXT", "type text into a referenced input field", &ScriptType},
    {"slide", "slide OBJECT.NAME VALUE", "move a referenced slider", &ScriptSlide},
    {"toggle", "toggle OBJECT.NAME on|off", "switch a referenced on/off switch", &ScriptToggle},
    {"drag", "drag OBJECT.NAME DX", "drag a referenced element sideways by DX", &ScriptDrag},
    {"tree", "tree [OBJECT.NAME]", "the active scene or a subtree, one node a line", &ScriptTree},
    {"aspect", "aspect RATIO",
     "the view's aspect ratio (width / height) for the next launch (default 0.462, a phone)",
     &ScriptAspect},
    {"analytics", "analytics",
     "what the Firebase, Facebook and AppsFlyer stand-ins received since the last call",
     &ScriptAnalytics},
    {"notifications", "notifications",
     "the scheduler's notifications: ID STATUS FIRE-TIME \"TITLE\" \"TEXT\" intent=DATA",
     &ScriptNotifications},
    {"page", "page visible|hidden [NAME]",
     "the page (or the page NAME) is shown or hidden; a page shown after none was for the "
     "--away-after time starts the app again, one visible over midnight gets the day's work",
     &ScriptPage},
    {"service", "service NAME KEY VALUE...",
     "a stand-in's outcome setting (listed below); works with the app open or closed",
     &ScriptService},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid; null means an unknown name.
const Command* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

std::optional<engine::DateTime> ParseClock(const std::string& date, const std::string& time) {
  int y, mo, d, h, mi, s;
  char c1, c2, c3, c4;
  std::istringstream a(date), b(time);
  // Reading the year stops at the '-', which c1 then takes, so the month is not read as a negative
  // number. The peek refuses anything left over, as in `2024-05-01x`.
  if (!(a >> y >> c1 >> mo >> c2 >> d) || c1 != '-' || c2 != '-' || a.peek() != EOF) return {};
  if (!(b >> h >> c3 >> mi >> c4 >> s) || c3 != ':' || c4 != ':' || b.peek() != EOF) return {};
  // Matching the shape is not enough: a month of 13 gets this far and is left to IsValid, before a
  // DateTime is made from it.
  if (!engine::DateTime::IsValid(y, mo, d, h, mi, s)) return {};
  return engine::DateTime(y, mo, d, h, mi, s);
}

void ScriptContext::Print(const std::string& text) { out << text << '\n'; }

// Marks the whole run as failed but does not stop it; RunScript goes on with the next line and
// returns 1 at the end. A reason reported on the third line prints as `error: 3: reason`.
void ScriptContext::Error(const std::string& reason) {
  failed = true;
  out << "error: " << line << ": " << reason << '\n';
}

std::string DescribeNode(const engine::GameObject& node) { return engine::DescribeNodeState(node); }

std::string QuoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // A line break is written as the two characters \n, which keeps a value on one line of output.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

engine::Result<std::vector<Token>> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Looked at only where a token starts. Inside a word '#' is an ordinary character, which is
    // what lets `Row#2.Name` reach ResolveTarget whole.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      // Kept for TokenToArg, which must not turn quoted digits into a number. An empty pair of
      // quotes still makes a token.
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // A backslash takes the next character as it is, whichever it is. As the last character of
        // the line it has nothing to take and is added itself, and the missing quote is then
        // reported.
        if (d == '\\' && i < line.size()) {
          t.text += line[i++];
          continue;
        }
        if (d == '"') {
          closed = true;
          break;
        }
        t.text += d;
      }
      if (!closed) {
        return engine::Fail("unterminated quote");
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        // These quotes are dropped and the spaces between them kept: `notification="a b"` becomes
        // the single token `notification=a b`. Backslashes are not escapes here, and the token
        // does not count as quoted.
        if (line[i] == '"') {  // key="quoted value" inside a word
          ++i;
          while (i < line.size() && line[i] != '"') t.text += line[i++];
          if (i >= line.size()) {
            return engine::Fail("unterminated quote");
          }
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
  // Integers are tried before doubles, so `5` stays an integer and `5.0` becomes a double. A whole
  // number too large for int64_t, such as 9223372036854775808, falls through to double.
  if (auto i = ParseWhole<int64_t>(t.text)) return *i;
  if (auto d = ParseNumber(t.text)) return *d;
  return t.text;
}

// Callers check that the app is open first, since the scene is used below without another test.
// Names in kTargets win over classes of the same name. The scene is fetched again after the
// deferred build, so the search sees what that build added.
engine::Result<ScriptTarget> ResolveTarget(Session& s, const std::string& object) {
  // A script reaches every node, also those the screen has not built yet.
  if (s.IsOpen() && s.Scene()->buildDeferred)
    s.Act("build rows", [build = s.Scene()->buildDeferred] { build(); });
  auto named = std::find_if(std::begin(kTargets), std::end(kTargets),
                            [&](const NamedTarget& t) { return t.name == object; });
  if (named != std::end(kTargets)) {
    engine::RuntimeScope scope(&s.Runtime());
    ScriptTarget t = named->find();
    if (!t.self || !t.info) {
      return engine::Fail(fmt::format("{} does not exist now", object));
    }
    return t;
  }
  std::string cls = object;
  std::optional<size_t> index;
  if (const auto hash = object.find('#'); hash != std::string::npos) {
    cls = object.substr(0, hash);
    // `Row#2` gives class `Row` and index 2. The number is unsigned and must fill the rest of the
    // text, so `Row#`, `Row#x` and `Row#-1` are all refused.
    index = ParseWhole<size_t>(object.substr(hash + 1));
    if (!index) {
      return engine::Fail(fmt::format("bad instance number in '{}'", object));
    }
  }
  // Asking the registry before the scene separates a misspelled class from a known one that has no
  // live instance.
  const engine::ClassInfo* info = engine::ClassRegistry::Get().Find(cls);
  if (!info) {
    return engine::Fail(fmt::format("no class {}", cls));
  }
  auto live = s.Scene()->FindByClass(cls);
  if (index) {
    // Instances count from 0: with two live ones, #0 and #1 are accepted and #2 is refused.
    if (*index >= live.size()) {
      return engine::Fail(fmt::format("{} has {} live instance(s)", cls, live.size()));
    }
    // `self` comes from the same ClassInfo that is returned with it. The two must stay paired,
    // because the info's accessors take the pointer as an untyped void*.
    return ScriptTarget{info->self(live[*index]), info};
  }
  // Without a number the name must be unambiguous, so several live instances are an error that
  // shows the #N form instead of a silent pick of the first.
  if (live.size() != 1) {
    return engine::Fail(
        live.empty() ? fmt::format("no live {}", cls)
                     : fmt::format("{} live instances of {}: use {}#N", live.size(), cls, cls));
  }
  return ScriptTarget{info->self(live[0]), info};
}

int RunScript(Session& session, std::istream& in, std::ostream& out, engine::TimeSpan awayAfter) {
  ScriptContext ctx(session, out);
  ctx.awayAfter = awayAfter;
  std::string line;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so error numbers match the lines of the
    // input.
    ++ctx.line;
    line = engine::CleanText(line, fmt::format("script line {}", ctx.line));
    auto tokens = Tokenize(line);
    if (!tokens) {
      ctx.Error(tokens.error());
      continue;
    }
    if (tokens->empty()) continue;
    const std::string name = tokens->front().text;
    const Command* command = FindCommand(name);
    if (!command) {
      ctx.Error(fmt::format("unknown command '{}'", name));
      continue;
    }
    std::vector<Token> args(tokens->begin() + 1, tokens->end());
    // The visits' step shares this try block: if it throws, the command is skipped and the error
    // is reported under this line.
    try {
      // An input or a look after the clock moved meets the app as a frame would.
      if (ctx.visits) ctx.visits->Step();
      command->run(ctx, args);
    } catch (const std::exception& e) {
      ctx.Error(e.what());
    }
    // Worker continuations posted by the command are run before the next one.
    if (session.IsOpen()) session.Act("worker answers", [&] { session.Loop().DrainPosted(); });
    // A failed action says so; the app was already reopened from the store.
    for (const auto& message : session.TakeFailures()) ctx.Error(message);
    // Lets a program that drives the script through pipes read this command's answer before it
    // sends the next line.
    out.flush();
  }
  return ctx.failed ? 1 : 0;
}

std::string ScriptHelp() {
  std::string out =
      "Commands (one a line; '#' starts a comment; in tests/scenarios a comment line\n"
      "'#> TEXT' names an output line the case checks, see run_scenario.sh):\n";
  // Usage is padded to 44 characters so the help texts line up: `page visible|hidden [NAME]` has
  // 26 and gets 18 spaces. A longer usage is not cut; it pushes its help text to the right.
  for (const auto& c : kCommands) out += fmt::format("  {:<44} {}\n", c.usage, c.help);
  return out;
}

}  // namespace kinwell::app
