// What `kinwell serve` prints at a start: the address and the data directory on the terminal,
// the app's own log in kinwell.log, on the terminal too with --verbose or when stderr is the
// journal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/served_app.h"
#include "temp_dir.h"

extern char** environ;

namespace kinwell::test::quiet_start {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// kinwell.log's lines without their time stamps ("YYYY-MM-DD HH:MM:SS ").
std::vector<std::string> LogLines(const std::string& path) {
  std::vector<std::string> out;
  for (auto& line : Lines(ReadFile(path))) out.push_back(line.size() > 20 ? line.substr(20) : line);
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

struct Started {
  std::vector<std::string> out, err, log;
  std::string dataDir;
  int port = 0;
};

// Starts serve on a fresh data directory with stdout and stderr in files, waits until the
// launch has finished (its last lines are in kinwell.log), stops it and reads what it printed.
// `journal`: JOURNAL_STREAM names the stderr file, as systemd names its journal socket.
Started Start(const TempDir& tmp, std::vector<std::string> extra, bool journal, bool otherJournal) {
  Started r;
  r.dataDir = tmp.Sub("data");
  r.port = FreePort();
  const std::string outPath = tmp.Sub("stdout"), errPath = tmp.Sub("stderr");
  std::vector<std::string> args = {KINWELL_BINARY, "serve",  "--data",
                                   r.dataDir,      "--port", std::to_string(r.port)};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  struct stat st {};
  ::fstat(errFd, &st);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("JOURNAL_STREAM=", 0) != 0) env.push_back(var);
  }
  if (journal) env.push_back(fmt::format("JOURNAL_STREAM={}:{}", st.st_dev, st.st_ino));
  // A shell started from a service: the variable is inherited, stderr is something else.
  if (otherJournal) env.push_back(fmt::format("JOURNAL_STREAM={}:{}", st.st_dev, st.st_ino + 1));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(errFd);

  const std::string logPath = r.dataDir + "/kinwell.log";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto launched = [&] {
    const auto log = LogLines(logPath);
    return Has(log, "Complete App initialize") && Has(log, "Received registration token");
  };
  int status = 0;
  bool exited = false;
  while (!launched() && std::chrono::steady_clock::now() < deadline &&
         !(exited = ::waitpid(pid, &status, WNOHANG) == pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(launched()) << ReadFile(errPath);
  if (!exited) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  r.out = Lines(ReadFile(outPath));
  r.err = Lines(ReadFile(errPath));
  r.log = LogLines(logPath);
  return r;
}

TEST(QuietStart, TheTerminalGetsTheAddressAndTheDataAndTheLogGoesToItsFile) {
  TempDir tmp("kinwell-quiet");
  const Started r = Start(tmp, {}, false, false);
  const std::vector<std::string> want = {
      fmt::format("Kinwell is running at http://127.0.0.1:{}/", r.port),
      fmt::format("Data: {} (its log: kinwell.log)", r.dataDir), "Kinwell stopped."};
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, std::vector<std::string>{});
  // The start was logged, to the file; a healthy first start reports no failure.
  EXPECT_TRUE(Has(r.log, "[warn] Start App initialize"));
  EXPECT_FALSE(Has(r.log, "[error]"));
  EXPECT_FALSE(Has(r.log, "Remote Config fetch failed"));
}

TEST(QuietStart, VerboseOrTheJournalGetTheWholeLog) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool journal, otherJournal, logShown;
  };
  const Case cases[] = {
      {"--verbose", {"--verbose"}, false, false, true},
      {"-v", {"-v"}, false, false, true},
      {"stderr is the journal", {}, true, false, true},
      {"JOURNAL_STREAM names another stream", {}, false, true, false},
  };
  for (const auto& c : cases) {
    TempDir tmp("kinwell-verbose");
    const Started r = Start(tmp, c.extra, c.journal, c.otherJournal);
    EXPECT_EQ(r.out.size(), 3u) << c.what;  // the address, the data line, the stop
    if (c.logShown) EXPECT_EQ(r.err, r.log) << c.what;
    else EXPECT_EQ(r.err, std::vector<std::string>{}) << c.what;
  }
}

}  // namespace kinwell::test::quiet_start
