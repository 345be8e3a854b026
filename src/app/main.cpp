// kinwell: the app (serve) and its headless driver (script).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/backup.h"
#include "app/script.h"
#include "app/serve.h"
#include "app/pairing.h"
#include "app/session.h"
#include "kinwell_commit.h"

using kinwell::app::Session;
using kinwell::app::SessionOptions;

namespace {
// The virtual clock of a script starts here unless the script sets it.
const kinwell::engine::DateTime kScriptStart(2025, 1, 1, 9, 0, 0);

// Run by systemd, whose journal takes stderr: the log belongs there. JOURNAL_STREAM names the
// journal's socket as "DEVICE:INODE", and a shell started from a service inherits the variable
// with another stderr, so it counts only when stderr is that socket.
bool StderrIsTheJournal() {
  // Zeroed before the call, though the fields are read only after fstat has succeeded; a closed
  // stderr makes it fail and counts as not the journal.
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  const char* js = std::getenv("JOURNAL_STREAM");
  // Both numbers must be read for a match: "8:4321" gives dev 8 and ino 4321 and sscanf returns 2,
  // while "8" alone returns 1 and the answer is false. The test of js comes first because sscanf
  // may not be given a null pointer.
  unsigned long long dev = 0, ino = 0;
  return js && std::sscanf(js, "%llu:%llu", &dev, &ino) == 2 && dev == st.st_dev &&
         ino == st.st_ino;
}

// Builds the session from options, which must be complete by now. A StartupError becomes one line
// on stderr and a null result, which both callers turn into exit status 1; other exceptions pass
// through to the caller.
std::unique_ptr<Session> Open(const SessionOptions& options) {
  try {
    return std::make_unique<Session>(options);
  } catch (const kinwell::app::StartupError& e) {
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return nullptr;
  }
}
}  // namespace

// Declares the options of every command first, each bound by reference to a local here, then
// parses once and runs the chosen command. Export, import and restore return straight after
// parsing, serve returns from its own block, and what is left at the end is script. Exit status 2
// marks a malformed duration or clock value found after parsing; 1 marks a failure to open or
// write something.
int main(int argc, char** argv) {
  // Named, so that the help (and the manual page made from it) says "kinwell", not argv[0].
  CLI::App app{"Kinwell: hug the people you love, one small goal at a time.", "kinwell"};
  app.set_version_flag("--version",
                       fmt::format("kinwell {} (commit {})", KINWELL_VERSION, KINWELL_COMMIT));
  // Exactly one command per run. The code after parsing relies on this: whatever is not one of the
  // four commands tested there must be script.
  app.require_subcommand(1);

  // One object serves all the commands, so several --data options write to the same field. They
  // cannot collide, since one command is parsed per run. The parser keeps references to these
  // fields and locals, so they must outlive the parse.
  SessionOptions options;
  std::string layoutDir;
  // kinwell.log's size cap and the old files kept, for both commands.
  auto logOptions = [&options](CLI::App* cmd) {
    // The range is inclusive and its top, 1 << 22 KiB, is 4 GiB. The default shown in the help is
    // the value the field holds at this call, so a default has to be set before the option is
    // declared.
    cmd->add_option(
           "--log-max-kib", options.logMaxKiB,
           "Move kinwell.log aside to kinwell.log.1 once it passes this size (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1 << 22));
    cmd->add_option("--log-keep", options.logKeep, "Old log files kept (kinwell.log.1 ...)")
        ->capture_default_str()
        ->check(CLI::Range(0, 99));
  };

  auto* serve = app.add_subcommand("serve", "Run the app and show it in a browser");
  kinwell::app::ServeOptions serveOptions;
  bool virtualClock = false;
  serve->add_option("--data", options.dataDir,
                    "Data directory (default $XDG_DATA_HOME/kinwell or ~/.local/share/kinwell)");
  serve->add_option("--cloud", options.cloudDir, "Cloud directory (default <data>/cloud)");
  serve->add_option("--host", serveOptions.host, "Address to listen on")->capture_default_str();
  // Port 0 is refused by the range, so the system is never asked to pick a free port.
  serve->add_option("--port", serveOptions.port, "Port to listen on")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535));
  serve->add_flag("--virtual-clock", virtualClock,
                  "Start the clock at the real time and let the page move it forward");
  std::string clockStart;
  serve->add_option("--clock-start", clockStart,
                    "Start a virtual clock at this local time, \"YYYY-MM-DD HH:MM:SS\" "
                    "(implies --virtual-clock)");
  serve->add_option("--layout", layoutDir, "Layout folder (default: found next to the program)");
  serve->add_option("--web", serveOptions.webDir,
                    "Web folder (default: found next to the program)");
  logOptions(serve);
  serve->add_flag("--lan", serveOptions.lan,
                  "Listen on this machine's network addresses too (--host defaults to 0.0.0.0) and "
                  "print a pairing address and QR code; other devices need a paired session");
  // Kept as one string while parsing and split at its commas once serve is known to be the
  // command.
  std::string localPeers;
  serve->add_option("--local-peers", localPeers,
                    "Comma-separated peer addresses that count as this machine and need no "
                    "pairing (default: every loopback address); a connection from this machine "
                    "must still come from this account");
  bool noDesktop = false;
  serve->add_flag("--no-desktop-notifications", noDesktop,
                  "Do not show delivered notifications on the desktop (freedesktop notifications "
                  "through notify-send, used when a session bus is there)");
  // Both commands: how long without a visible page makes a return a new start.
  std::string awayAfter = "30m";
  // Both commands bind the same string, which already holds "30m" here so that the help shows it.
  // Only the description differs. The text is turned into a duration after parsing, in one place
  // for both.
  auto awayOption = [&awayAfter](CLI::App* cmd, const char* what) {
    cmd->add_option("--away-after", awayAfter, what)->capture_default_str();
  };
  awayOption(serve,
             "When no page has been visible this long (on the app's clock: 30m, 2h, 1d) and one "
             "is shown again, the app is closed and opened again, as a phone does; a page "
             "visible over midnight gets the day's work; 0 turns this off");
  bool verbose = false;
  serve->add_flag("-v,--verbose", verbose,
                  "Show the app's log on the terminal too (it always goes to <data>/kinwell.log, "
                  "and to the journal when run by systemd)");
  bool forgetDevices = false;
  serve->add_flag("--forget-devices", forgetDevices,
                  "Forget every paired device (their sessions stop working) and exit");

  auto* script = app.add_subcommand("script", "Run a headless session on a virtual clock");
  // "-" stands for standard input and is also the default, so a script can be piped in without
  // naming a file.
  std::string file = "-";
  uint64_t seed = 1;
  script->add_option("--data", options.dataDir, "Data directory");
  script->add_option("--cloud", options.cloudDir, "Cloud directory (default <data>/cloud)");
  script->add_option("--seed", seed, "Seed of the random source")->capture_default_str();
  script->add_option("--layout", layoutDir, "Layout folder (default: found next to the program)");
  logOptions(script);
  awayOption(script,
             "With `page` commands: the time without a visible page after which `page visible` "
             "starts the app again (30m, 2h, 1d; 0: never)");
  script->add_option("FILE", file, "Script file, or - for standard input")->capture_default_str();
  script->footer(kinwell::app::ScriptHelp() + kinwell::services::SettingsHelpText() +
                 "\nThe virtual clock starts at 2025-01-01 09:00:00 unless `clock` sets it.");

  // Backups: a second kinwell on the same data directory is refused by its lock.
  auto backupOptions = [&options](CLI::App* cmd) {
    cmd->add_option("--backup-dir", options.backupDir,
                    "Folder of the daily copies of the store (default <data>/backups)");
    cmd->add_option("--backup-keep", options.backupKeep, "Daily copies kept (0: none are made)")
        ->capture_default_str()
        ->check(CLI::Range(0, 3650));
  };
  backupOptions(serve);
  backupOptions(script);
  // Shared by export, which writes it, and import, which reads it; one run parses only one of
  // them.
  std::string backupFile;
  auto* exportCmd = app.add_subcommand(
      "export", "Write everything the app keeps (preferences and the hug log) to one JSON file");
  exportCmd->add_option("--data", options.dataDir, "Data directory");
  exportCmd->add_option("FILE", backupFile, "File to write, or - for standard output")->required();
  exportCmd->footer(
      "FILE may not be inside the data directory. A data directory that cannot be written (a "
      "read-only mount) is read from a copy of the store made elsewhere, so data can be "
      "rescued from it.");
  auto* importCmd = app.add_subcommand(
      "import", "Replace the store with a file made by export (the old store is kept beside it)");
  importCmd->add_option("--data", options.dataDir, "Data directory");
  importCmd->add_option("FILE", backupFile, "File to read, or - for standard input")->required();
  importCmd->footer(
      "The whole file is checked first, for its form and for what its values mean (every "
      "listed task whole, counts in range); a bad file changes nothing. The app must not be "
      "running on the data directory (the page's \"Restore from a file\" does it in a "
      "running app).");

  std::string copyFile;
  auto* restoreCmd = app.add_subcommand(
      "restore",
      "Put a copy of the store back: a daily copy (<data>/backups/prefs-YYYY-MM-DD.sqlite3) or "
      "a copy kept before an import or restore");
  restoreCmd->add_option("--data", options.dataDir, "Data directory");
  restoreCmd->add_option("COPY", copyFile, "The copy to restore")->required();
  restoreCmd->footer(
      "The copy is checked first and only read; a bad one changes nothing. The store as it was, "
      "with its -wal and -shm, is set aside together as prefs.sqlite3.before-restore-"
      "YYYYMMDD-HHMMSS, so no old log is ever replayed onto the copy. The app must not be "
      "running on the data directory (the page's \"Restore from a file\" also takes a daily "
      "copy). Never copy store files by hand.");

  // The macro returns from main itself on a parse error and also after --help or --version, so
  // nothing below runs then. The bound variables hold the user's values only from here on;
  // anything derived from them must come later.
  CLI11_PARSE(app, argc, argv);
  // These three open no Session here and return the command's result as the exit status. The data
  // directory is passed as given, which may be empty.
  if (restoreCmd->parsed()) return kinwell::app::backup::RestoreCommand(options.dataDir, copyFile);
  if (exportCmd->parsed()) return kinwell::app::backup::ExportCommand(options.dataDir, backupFile);
  if (importCmd->parsed()) return kinwell::app::backup::ImportCommand(options.dataDir, backupFile);
  options.layoutDir = layoutDir;
  // Checked before serve and script part ways, so a bad duration ends either of them, even serve
  // with --forget-devices, before anything is changed.
  const auto away = kinwell::app::ParseDuration(awayAfter);
  if (!away) {
    fmt::print(stderr,
               "kinwell: --away-after expects a duration such as 30m, 2h, 1d or 0, got \"{}\"\n",
               awayAfter);
    return 2;
  }

  if (serve->parsed()) {
    if (forgetDevices) {
      // No Session is opened on this path, so the default directory is worked out here when --data
      // was not given.
      const std::string data =
          options.dataDir.empty() ? kinwell::app::DefaultDataDir() : options.dataDir;
      const int n = kinwell::app::Pairing::Forget(kinwell::app::Pairing::DevicesFile(data));
      // A negative count means the devices file could not be written; zero is a success and prints
      // "Forgot 0 paired devices."
      if (n < 0) {
        fmt::print(stderr, "kinwell: cannot write {}\n", kinwell::app::Pairing::DevicesFile(data));
        return 1;
      }
      fmt::print("Forgot {} paired device{}.\n", n, n == 1 ? "" : "s");
      return 0;
    }
    serveOptions.desktopNotifications = !noDesktop;
    serveOptions.awayAfter = *away;
    // Asks whether --host was typed, not what it holds, so an address given explicitly is kept
    // with --lan even if it equals the default.
    if (serveOptions.lan && serve->get_option("--host")->count() == 0)
      serveOptions.host = "0.0.0.0";
    // Empty pieces are skipped and blanks are not trimmed. For "a,,b": pos 0 finds the comma at 1
    // and adds "a"; pos 2 finds one at 2 and adds nothing; pos 3 finds none, so end becomes 4 and
    // "b" is added; pos 5 ends the loop.
    for (size_t pos = 0; pos < localPeers.size();) {
      size_t end = localPeers.find(',', pos);
      if (end == std::string::npos) end = localPeers.size();
      if (end > pos) serveOptions.localPeers.push_back(localPeers.substr(pos, end - pos));
      pos = end + 1;
    }
    options.virtualClock = virtualClock || !clockStart.empty();
    if (!clockStart.empty()) {
      // Cut at the first space: in "2025-03-01 08:00:00" it is at index 10, so the date is the
      // first 10 characters and the time starts at 11. Without a space there is no start, and the
      // same message is printed as for a value ParseClock rejects.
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
    // The terminal gets the address, where the data is and what needs the person; the app's
    // own log lines go to kinwell.log.
    options.logToStderr = verbose || StderrIsTheJournal();
    // Serve borrows the session by reference; this pointer owns it until main returns, after Serve
    // has finished.
    auto session = Open(options);
    if (!session) return 1;
    return kinwell::app::Serve(*session, serveOptions);
  }

  // Only script gets here. The fixed start and the seed, 1 unless given, replace the real time and
  // whatever the options held before.
  options.virtualClock = true;
  options.clockStart = kScriptStart;
  options.seed = seed;
  options.logToStderr = false;
  options.waitForWorkers = true;
  // Declared outside the branch because RunScript reads from it at the end; it stays unopened for
  // standard input.
  std::ifstream in;
  if (file != "-") {
    // Opened before the session, so an unreadable script ends the run before the data directory is
    // touched by one.
    in.open(file);
    if (!in) {
      fmt::print(stderr, "kinwell: cannot read {}\n", file);
      return 1;
    }
  }
  auto session = Open(options);
  if (!session) return 1;
  // Both arms are lvalues that meet as std::istream, so the chosen stream is passed by reference
  // and not copied. The duration goes in as an argument here, where serve carries it in its own
  // options.
  return kinwell::app::RunScript(*session, file == "-" ? std::cin : in, std::cout, *away);
}
