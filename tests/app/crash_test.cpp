// A session killed at each fsync in turn (a preload library does the killing): after the
// next launch the store and the notification scheduler agree.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A task made, the app closed and opened again (the miss-you series moves), the task
// completed: every kind of write the store and the scheduler do.
const char* kSession = R"(clock 2025-01-06 09:00:00
launch
call UI_Manager.OnClick_OpenCreateTaskPanel
advance 0.5
tap UI_HugPersonItem#8.cardButton
call UI_CreateTask.OnClick_CreateTask
quit
launch
advance 0.5
tap TaskListViewItem#0.addProgressButton
tap TaskListViewItem#0.addProgressButton
tap TaskListViewItem#0.addProgressButton
tap TaskListViewItem#0.addProgressButton
tap TaskListViewItem#0.addProgressButton
advance 3
quit
)";

const char* kCheck = R"(clock 2025-01-06 10:00:00
launch
quit
prefs
notifications
)";

struct Outcome {
  int status = -1;  // exit status, or -signal
  std::string out;
};

Outcome Script(const fs::path& data, const fs::path& file, long killAt) {
  const std::string outFile = (data.parent_path() / "out.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (killAt > 0) {
      setenv("LD_PRELOAD", KINWELL_KILL_AT_FSYNC_LIB, 1);
      setenv("KINWELL_KILL_AT_FSYNC", std::to_string(killAt).c_str(), 1);
    }
    if (!freopen(outFile.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execl(KINWELL_BINARY, KINWELL_BINARY, "script", "--data", data.c_str(), "--seed", "1",
          file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  Outcome r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
  std::ifstream in(outFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
  return r;
}

std::set<int> Ids(const std::string& text, char sep) {
  std::set<int> ids;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, sep))
    if (!part.empty() && part != "-1") ids.insert(std::stoi(part));
  return ids;
}

// What the store refers to and what the scheduler holds disagree: the reasons, one a line.
std::string Disagreements(const std::string& out) {
  std::map<std::string, std::string> texts;  // pref key -> text value
  static const std::regex pref(R"re(^(\S+) = text "(.*)"$)re");
  static const std::regex notif(R"re(^(\d+) (scheduled|delivered|cancelled) )re");
  std::map<int, std::string> states;
  std::stringstream ss(out);
  std::string line;
  std::smatch m;
  while (std::getline(ss, line)) {
    if (std::regex_match(line, m, pref)) texts[m[1]] = m[2];
    else if (std::regex_search(line, m, notif)) states[std::stoi(m[1])] = m[2];
  }
  std::string why;
  const std::set<int> miss = Ids(texts["MissYouNotifIndex"], ',');
  std::set<int> referenced = miss;
  for (int task : Ids(texts["TasksStored"], ',')) {
    const std::set<int> own = Ids(texts[std::to_string(task) + "-taskNotifID"], '|');
    if (own.size() != 2) why += "task " + std::to_string(task) + " lacks its two notifications\n";
    for (int id : own) {
      referenced.insert(id);
      if (states[id] == "cancelled")
        why += "task " + std::to_string(task) + "'s notification " + std::to_string(id) +
               " is cancelled\n";
    }
  }
  for (const auto& [id, state] : states)
    if (state == "scheduled" && !referenced.count(id))
      why += "notification " + std::to_string(id) + " belongs to nothing\n";
  int scheduledMiss = 0;
  for (int id : miss) scheduledMiss += states[id] == "scheduled";
  if (miss.size() != 5 || scheduledMiss != 5)
    why += "the miss-you series has " + std::to_string(scheduledMiss) + " of " +
           std::to_string(miss.size()) + " scheduled\n";
  return why;
}

}  // namespace

TEST(CrashPoints, AfterAKillAtAnyFsyncTheStoreAndTheSchedulerAgree) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a preload library cannot come before the address sanitizer's runtime";
#endif
  const kinwell::test::TempDir tmp("kinwell-crash");
  const fs::path& dir = tmp.path;
  std::ofstream(dir / "session.kws") << kSession;
  std::ofstream(dir / "check.kws") << kCheck;
  int kills = 0;
  for (long n = 1; n < 2000; ++n) {
    const fs::path data = dir / "data";
    fs::remove_all(data);
    const Outcome run = Script(data, dir / "session.kws", n);
    if (run.status >= 0) break;  // the session ran to its end before the N-th fsync
    ASSERT_EQ(run.status, -SIGKILL);
    ++kills;
    const Outcome check = Script(data, dir / "check.kws", 0);
    EXPECT_EQ(Disagreements(check.out), "") << "killed at fsync " << n << "\n" << check.out;
  }
  // The session syncs many times; each of those moments was tried.
  EXPECT_GT(kills, 20);
}
