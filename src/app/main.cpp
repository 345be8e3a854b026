// kinwell: the app (serve) and its headless driver (script).
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/script.h"
#include "app/serve.h"
#include "app/session.h"

using kinwell::app::Session;
using kinwell::app::SessionOptions;

namespace {
// The virtual clock of a script starts here unless the script sets it.
const kinwell::engine::DateTime kScriptStart(2025, 1, 1, 9, 0, 0);

std::unique_ptr<Session> Open(const SessionOptions& options) {
  try {
    return std::make_unique<Session>(options);
  } catch (const kinwell::app::StartupError& e) {
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return nullptr;
  }
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kinwell: hug the people you love, one small goal at a time."};
  app.set_version_flag("--version", std::string("kinwell ") + KINWELL_VERSION);
  app.require_subcommand(1);

  SessionOptions options;
  std::string layoutDir;
  // kinwell.log's size cap and the old files kept, for both commands.
  auto logOptions = [&options](CLI::App* cmd) {
    cmd->add_option("--log-max-kib", options.logMaxKiB,
                    "Move kinwell.log aside to kinwell.log.1 once it passes this size (0: no limit)")
        ->capture_default_str()->check(CLI::Range(0, 1 << 22));
    cmd->add_option("--log-keep", options.logKeep, "Old log files kept (kinwell.log.1 ...)")
        ->capture_default_str()->check(CLI::Range(0, 99));
  };

  auto* serve = app.add_subcommand("serve", "Run the app and show it in a browser");
  kinwell::app::ServeOptions serveOptions;
  bool virtualClock = false;
  serve->add_option("--data", options.dataDir,
                    "Data directory (default $XDG_DATA_HOME/kinwell or ~/.local/share/kinwell)");
  serve->add_option("--cloud", options.cloudDir, "Cloud directory (default <data>/cloud)");
  serve->add_option("--host", serveOptions.host, "Address to listen on")->capture_default_str();
  serve->add_option("--port", serveOptions.port, "Port to listen on")
      ->capture_default_str()->check(CLI::Range(1, 65535));
  serve->add_flag("--virtual-clock", virtualClock,
                  "Start the clock at the real time and let the page move it forward");
  std::string clockStart;
  serve->add_option("--clock-start", clockStart,
                    "Start a virtual clock at this local time, \"YYYY-MM-DD HH:MM:SS\" "
                    "(implies --virtual-clock)");
  serve->add_option("--layout", layoutDir, "Layout folder (default: found next to the program)");
  serve->add_option("--web", serveOptions.webDir, "Web folder (default: found next to the program)");
  logOptions(serve);

  auto* script = app.add_subcommand("script", "Run a headless session on a virtual clock");
  std::string file = "-";
  uint64_t seed = 1;
  script->add_option("--data", options.dataDir, "Data directory");
  script->add_option("--cloud", options.cloudDir, "Cloud directory (default <data>/cloud)");
  script->add_option("--seed", seed, "Seed of the random source")->capture_default_str();
  script->add_option("--layout", layoutDir, "Layout folder (default: found next to the program)");
  logOptions(script);
  script->add_option("FILE", file, "Script file, or - for standard input")->capture_default_str();
  script->footer(kinwell::app::ScriptHelp() + kinwell::services::SettingsHelpText() +
                 "\nThe virtual clock starts at 2025-01-01 09:00:00 unless `clock` sets it.");

  CLI11_PARSE(app, argc, argv);
  options.layoutDir = layoutDir;

  if (serve->parsed()) {
    options.virtualClock = virtualClock || !clockStart.empty();
    if (!clockStart.empty()) {
      const auto space = clockStart.find(' ');
      const auto start =
          space == std::string::npos
              ? std::nullopt
              : kinwell::app::ParseClock(clockStart.substr(0, space), clockStart.substr(space + 1));
      if (!start) {
        fmt::print(stderr, "kinwell: --clock-start expects \"YYYY-MM-DD HH:MM:SS\", got \"{}\"\n",
                   clockStart);
        return 2;
      }
      options.clockStart = start;
    }
    auto session = Open(options);
    if (!session) return 1;
    return kinwell::app::Serve(*session, serveOptions);
  }

  options.virtualClock = true;
  options.clockStart = kScriptStart;
  options.seed = seed;
  options.logToStderr = false;
  options.waitForWorkers = true;
  std::ifstream in;
  if (file != "-") {
    in.open(file);
    if (!in) {
      fmt::print(stderr, "kinwell: cannot read {}\n", file);
      return 1;
    }
  }
  auto session = Open(options);
  if (!session) return 1;
  return kinwell::app::RunScript(*session, file == "-" ? std::cin : in, std::cout);
}
