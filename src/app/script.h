#pragma once
// `kinwell script`: a headless session on a virtual clock, driven one command a line.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/visits.h"
#include "engine/result.h"

namespace kinwell::app {

struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and "quoted text" (with \" and \\); '#' outside quotes ends it.
// Refused for an unterminated quote.
engine::Result<std::vector<Token>> Tokenize(const std::string& line);

class ScriptContext {
 public:
  ScriptContext(Session& s, std::ostream& o) : session(s), out(o) {}
  Session& session;
  std::ostream& out;
  int line = 0;
  bool failed = false;
  // The page's visits, once a `page` command has spoken of one; until then none are kept.
  engine::TimeSpan awayAfter = kDefaultAwayAfter;
  std::unique_ptr<VisitKeeper> visits;
  void Print(const std::string& text);
  void Error(const std::string& reason);
};

// A named object that `call` and `get` reach besides components (the live level progress).
struct ScriptTarget {
  void* self = nullptr;
  const engine::ClassInfo* info = nullptr;
};

// Describes a node for `get` and `tree`: "active=1 text=..." with its widget parts.
std::string DescribeNode(const engine::GameObject& node);

// Resolves OBJECT of OBJECT.NAME: a class with one live instance, CLASS#N, or a target.
engine::Result<ScriptTarget> ResolveTarget(Session& s, const std::string& object);
engine::Arg TokenToArg(const Token& t);
std::string QuoteText(const std::string& text);

// Runs every line of `in`; returns the exit status (1 if any line failed).
// `awayAfter`: the time without a visible page after which `page visible` starts the app again.
int RunScript(Session& session, std::istream& in, std::ostream& out,
              engine::TimeSpan awayAfter = kDefaultAwayAfter);

// "YYYY-MM-DD" and "HH:MM:SS" as a local date and time, or nothing when either is not exact.
std::optional<engine::DateTime> ParseClock(const std::string& date, const std::string& time);
// The command list for --help.
std::string ScriptHelp();

}  // namespace kinwell::app
