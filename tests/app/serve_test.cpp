// `kinwell serve` as a separate process: what a second app, stalled clients, a stop signal
// and malformed requests do to it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "page_diff.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Steady = std::chrono::steady_clock;

namespace {

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// A child process with its stdout and stderr read whole once it has exited.
struct Child {
  pid_t pid = -1;
  int out = -1;  // stdout and stderr together

  Child() = default;
  Child(Child&& o) noexcept : pid(std::exchange(o.pid, -1)), out(std::exchange(o.out, -1)) {}
  Child& operator=(Child&& o) noexcept {
    std::swap(pid, o.pid);
    std::swap(out, o.out);
    return *this;
  }

  static Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    return c;
  }
  // Reads until `text` shows up (or the output ends); returns what was read.
  std::string ReadUntil(const std::string& text) {
    std::string got;
    char buf[512];
    while (got.find(text) == std::string::npos) {
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

struct Server {
  kinwell::test::TempDir tmp{"kinwell-serve"};
  const fs::path& dir = tmp.path;
  int port = FreePort();
  Child child;
  explicit Server(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {KINWELL_BINARY,          "serve",  "--data",
                                     (dir / "data").string(), "--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    child = Child::Spawn(args);
    const std::string banner = child.ReadUntil("running at");
    EXPECT_NE(banner.find("running at"), std::string::npos) << banner;
  }
  ~Server() {
    if (child.pid > 0) {
      kill(child.pid, SIGTERM);
      child.Wait();
    }
  }
  httplib::Client Client(int timeoutSeconds = 5) const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(timeoutSeconds, 0);
    c.set_connection_timeout(2, 0);
    return c;
  }
  json Scene() const {
    auto r = Client().Get("/api/scene");
    EXPECT_TRUE(r);
    return r ? json::parse(r->body) : json();
  }
  // A connected socket that has sent nothing yet.
  int Connect() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
  }
  // Opens a socket and sends `text` raw; returns the whole answer.
  std::string Raw(const std::string& text) const {
    const int s = Connect();
    EXPECT_EQ(write(s, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(s, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(s);
    return got;
  }
};

// The id of the first drawn node named `name`.
uint64_t NodeId(const json& node, const std::string& name) {
  if (node.value("name", "") == name) return node["id"].get<uint64_t>();
  for (const auto& key : {"roots", "children"})
    if (node.contains(key))
      for (const auto& c : node[key])
        if (uint64_t id = NodeId(c, name)) return id;
  return 0;
}

double SecondsSince(Steady::time_point t) {
  return std::chrono::duration<double>(Steady::now() - t).count();
}

// A socket from the loopback alias `from` to `to`:`port`, or -1.
int ConnectFrom(const std::string& from, const std::string& to, int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, to.c_str(), &a.sin_addr);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Sends `text` and reads the answer until the server closes (or `seconds` pass).
std::string Exchange(int s, const std::string& text, int seconds = 10) {
  timeval tv{seconds, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (!text.empty() && write(s, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return "";
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(s, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  return got;
}

}  // namespace

TEST(Serve, ASecondAppOnTheSameDataDirectoryExitsNamingTheHolder) {
  Server first;
  const std::string data = (first.dir / "data").string();
  for (const std::string command : {"serve", "script"}) {
    Child second = Child::Spawn(
        command == "serve"
            ? std::vector<std::string>{KINWELL_BINARY, "serve", "--data", data, "--port",
                                       std::to_string(FreePort())}
            : std::vector<std::string>{KINWELL_BINARY, "script", "--data", data, "/dev/null"});
    const std::string said = second.ReadUntil("\n");
    EXPECT_EQ(second.Wait(), 1) << command;
    EXPECT_NE(said.find(data), std::string::npos) << said;
    EXPECT_NE(said.find("(pid " + std::to_string(first.child.pid) + ")"), std::string::npos)
        << said;
  }
  // The first still answers.
  EXPECT_TRUE(first.Client().Get("/api/info"));
}

TEST(Serve, WaitingAndIdleClientsDoNotStallTheNextRequestAndSigtermStopsAtOnce) {
  Server server;
  const uint64_t version = server.Scene()["version"].get<uint64_t>();
  // Twenty waiting scene requests (more than the server lets wait) and twenty idle sockets.
  std::vector<std::thread> waiting;
  std::atomic<int> answered{0}, busy{0};
  for (int i = 0; i < 20; ++i)
    waiting.emplace_back([&] {
      auto c = server.Client(30);
      auto r = c.Get("/api/scene?after=" + std::to_string(version));
      if (!r) return;
      if (json::parse(r->body).value("busy", false)) ++busy;
      ++answered;
    });
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(server.Connect());
  // A slow client that sends half a request line and stops.
  const int slow = server.Connect();
  EXPECT_EQ(write(slow, "GET /api/in", 11), 11);
  auto t = Steady::now();
  auto info = server.Client().Get("/api/info");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200);
  // Before, with every thread taken, it waited for a scene request to give one up (20 s);
  // the bounds leave room for a loaded machine, far below that.
  EXPECT_LT(SecondsSince(t), 5.0);

  // Every scene request is in the server before it is stopped: the ones past the limit are
  // answered busy at once, and each of those saw the rest waiting. (A scene change on the
  // way answers the waiting ones instead; then all twenty come back.)
  const auto until = Steady::now() + std::chrono::seconds(60);
  while (busy + 8 < 20 && answered < 20 && Steady::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(busy + 8 >= 20 || answered == 20) << busy << " busy, " << answered << " answered";

  t = Steady::now();
  kill(server.child.pid, SIGTERM);
  EXPECT_EQ(server.child.Wait(), 0);
  EXPECT_LT(SecondsSince(t), 5.0);
  for (auto& w : waiting) w.join();
  // The waiting requests were answered, not dropped: past the limit at once, the rest as
  // the server stopped.
  EXPECT_EQ(answered, 20);
  for (int s : idle) close(s);
  close(slow);
}

// A program of another account on this machine reaches the loopback address too: it must
// neither read the store nor change it.
TEST(Serve, AnotherAccountOnThisMachineIsRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "acting as another account needs root (this runs as uid " << geteuid() << ")";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no account 'nobody' to act as";
  Server server({"--clock-start", "2025-01-06 09:00:00"});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
  // Each request runs in a child that has become `nobody`; its answer comes back on a pipe.
  auto asNobody = [&](const std::string& request) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        _exit(2);
      const int s = ConnectFrom("127.0.0.1", "127.0.0.1", server.port);
      const std::string got = s < 0 ? "" : Exchange(s, request);
      if (write(fds[1], got.data(), got.size()) < 0) _exit(3);
      _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return got;
  };
  const std::string backup = asNobody("GET /api/backup HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_EQ(backup.rfind("HTTP/1.1 403", 0), 0u) << backup.substr(0, 300);
  EXPECT_NE(backup.find("only the account that runs Kinwell"), std::string::npos) << backup;
  EXPECT_EQ(backup.find("kinwell-backup"), std::string::npos);
  const std::string day = R"({"days":1})";
  const std::string moved =
      asNobody("POST /api/clock HTTP/1.1\r\n" + host +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(day.size()) +
               "\r\n\r\n" + day);
  EXPECT_EQ(moved.rfind("HTTP/1.1 403", 0), 0u) << moved.substr(0, 300);
  // This account's own requests go through as before, and nothing was changed.
  auto c = server.Client();
  auto info = c.Get("/api/info");
  ASSERT_TRUE(info);
  EXPECT_EQ(json::parse(info->body)["now"].get<std::string>().substr(0, 10), "01/06/2025");
  auto own = c.Get("/api/backup");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
}

// Sockets from the network that drip their request head a byte at a time (each byte within
// the read timeout) neither hold the server's threads nor stay open past the head's deadline;
// a peer gets only a few connections.
TEST(Serve, SlowHeaderDripsFromTheNetworkDoNotHoldTheServer) {
  // 127.0.0.1 is this machine; the other loopback aliases stand for devices on the network.
  Server server({"--lan", "--host", "127.0.0.2", "--local-peers", "127.0.0.1"});
  const std::string head =
      "GET /api/info HTTP/1.1\r\nHost: 127.0.0.2:" + std::to_string(server.port) +
      "\r\nAccept: */*\r\n\r\n";
  std::vector<int> drips;
  for (int peer = 3; peer < 8; ++peer)  // 5 peers, 16 each: more than the server's threads
    for (int i = 0; i < 16; ++i) {
      const int s = ConnectFrom("127.0.0." + std::to_string(peer), "127.0.0.2", server.port);
      ASSERT_GE(s, 0);
      EXPECT_EQ(send(s, head.data(), 1, MSG_NOSIGNAL), 1);  // the drip begins at once
      drips.push_back(s);
    }
  std::atomic<bool> dripping{true};
  std::atomic<int> open{static_cast<int>(drips.size())};
  const auto start = Steady::now();
  double lastClosed = 0;
  std::thread dripper([&] {
    std::vector<bool> closed(drips.size(), false);
    for (size_t at = 1; dripping && open > 0 && at < 40; ++at) {
      for (size_t i = 0; i < drips.size(); ++i) {
        if (closed[i]) continue;
        const char c = head[at % head.size()];
        if (send(drips[i], &c, 1, MSG_NOSIGNAL) != 1) {
          closed[i] = true;
          --open;
          lastClosed = SecondsSince(start);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
  });
  // The owner's page is answered at once meanwhile.
  for (int i = 0; i < 3; ++i) {
    const auto t = Steady::now();
    const int s = ConnectFrom("127.0.0.1", "127.0.0.2", server.port);
    ASSERT_GE(s, 0);
    const std::string got =
        Exchange(s, "GET /api/info HTTP/1.1\r\nHost: 127.0.0.2:" + std::to_string(server.port) +
                        "\r\nConnection: close\r\n\r\n");
    close(s);
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
    EXPECT_LT(SecondsSince(t), 2.0);
  }
  // A peer gets 16 connections; those past its share are answered 503 at once, the rest
  // (silent) are closed at the deadline.
  std::vector<int> crowd;
  for (int i = 0; i < 20; ++i) {
    const int s = ConnectFrom("127.0.0.8", "127.0.0.2", server.port);
    ASSERT_GE(s, 0);
    crowd.push_back(s);
  }
  int refused = 0, cut = 0;
  for (int s : crowd) {
    const std::string got = Exchange(s, "", 15);
    refused += got.rfind("HTTP/1.1 503", 0) == 0;
    cut += got.empty();
    close(s);
  }
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(cut, 16);

  // Every drip is cut off by the head's deadline (a few seconds), not left to go on.
  dripper.join();
  EXPECT_EQ(open, 0);
  EXPECT_LT(lastClosed, 15.0);
  dripping = false;
  for (int s : drips) close(s);
}

// A second server with its own data on a port that is taken is refused, in one line; before,
// both listened and the page flipped between the two apps.
TEST(Serve, ASecondServeOnATakenPortIsRefusedInOneLine) {
  Server first({"--clock-start", "2025-01-06 09:00:00"});
  kinwell::test::TempDir other{"kinwell-serve-second"};
  Child second =
      Child::Spawn({KINWELL_BINARY, "serve", "--data", (other.path / "data").string(), "--port",
                    std::to_string(first.port), "--clock-start", "2031-03-03 09:00:00"});
  // Its whole output once it has exited (or up to its address line, if it runs).
  const std::string said = second.ReadUntil("running at");
  // Every request reaches the first app, whose clock is in 2025.
  for (int i = 0; i < 8; ++i) {
    auto r = first.Client().Get("/api/info");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::parse(r->body)["now"].get<std::string>().substr(6, 4), "2025") << i;
  }
  if (said.find("running at") != std::string::npos) kill(second.pid, SIGTERM);
  EXPECT_EQ(second.Wait(), 1) << said;
  EXPECT_EQ(said, "kinwell: cannot listen on 127.0.0.1:" + std::to_string(first.port) +
                      ": the port is taken (is another kinwell or program using it?)\n");
}

TEST(Serve, ErrorAnswersAreJsonAndARefusedRequestChangesNothing) {
  Server server;
  auto c = server.Client();
  auto isJsonError = [](int status, const std::string& body) {
    json j = json::parse(body, nullptr, false);
    return status >= 400 && j.is_object() && j.contains("error") && j["error"].is_string();
  };
  // Too large, an address too long, a request that is no HTTP, an unknown request.
  auto big = c.Post("/api/input", std::string(100 * 1024, 'x'), "application/json");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_TRUE(isJsonError(big->status, big->body)) << big->body;
  const std::string longUri =
      server.Raw("GET /api/info?" + std::string(10000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(longUri.find("414"), std::string::npos) << longUri.substr(0, 200);
  EXPECT_NE(longUri.find("{\"error\":"), std::string::npos) << longUri.substr(0, 400);
  // A body in chunks could outgrow the limit before anything checks it: refused unread.
  const std::string chunked =
      server.Raw("POST /api/input HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                 "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: "
                 "close\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
  EXPECT_NE(chunked.find("411"), std::string::npos) << chunked.substr(0, 200);
  EXPECT_NE(chunked.find("{\"error\":"), std::string::npos) << chunked.substr(0, 400);
  const std::string garbage = server.Raw("NONSENSE\r\n\r\n");
  EXPECT_NE(garbage.find("400"), std::string::npos) << garbage.substr(0, 200);
  EXPECT_NE(garbage.find("{\"error\":"), std::string::npos) << garbage.substr(0, 400);
  auto unknown = c.Get("/api/nothing");
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(isJsonError(unknown->status, unknown->body)) << unknown->body;

  // Opening from a notification that does not exist is refused without a restart: the
  // scene keeps its nodes.
  const json before = server.Scene();
  auto open = c.Post("/api/notifications/open", R"({"id":424242})", "application/json");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 400);
  EXPECT_TRUE(isJsonError(open->status, open->body));
  const json after = server.Scene();
  EXPECT_EQ(before["scene"]["roots"][0]["id"], after["scene"]["roots"][0]["id"]);

  // A tap on a box of the difficulty sheet, which waits below the screen: an ordinary answer
  // that says it was refused (the page shows it where the tap landed), nothing done.
  const uint64_t box = NodeId(after["scene"], "DiffBoxEasy");
  ASSERT_NE(box, 0u);
  auto tap = c.Post("/api/input", json{{"node", box}, {"kind", "tap"}}.dump(), "application/json");
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->status, 200);
  const json refused = json::parse(tap->body);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["refused"].get<std::string>().find("off screen"), std::string::npos)
      << tap->body;
  EXPECT_EQ(server.Scene()["version"], after["version"]);
}

// A page that sends the version it holds with an input gets the diff from that version in the
// answer, and ends on the same scene as the server; a second page's feed is woken as before.
TEST(Serve, AnInputIsAnsweredWithTheDiffFromTheVersionThePageHolds) {
  Server server;
  const json first = server.Scene();
  const uint64_t held = first["version"].get<uint64_t>();
  json page = first["scene"];
  const uint64_t intro = NodeId(page, "IntroContinue");
  ASSERT_NE(intro, 0u);
  json tab;
  std::thread second([&] {
    auto r = server.Client(30).Get("/api/scene?after=" + std::to_string(held) + "&diff=1");
    if (r) tab = json::parse(r->body);
  });
  auto c = server.Client();
  auto tap = c.Post("/api/input", json{{"node", intro}, {"kind", "tap"}, {"after", held}}.dump(),
                    "application/json");
  second.join();
  ASSERT_TRUE(tap);
  ASSERT_EQ(tap->status, 200) << tap->body;
  const json answer = json::parse(tap->body);
  ASSERT_TRUE(answer.contains("diff")) << tap->body;
  EXPECT_EQ(answer["diff"]["from"], held);
  const uint64_t now = answer["version"].get<uint64_t>();
  EXPECT_EQ(answer["diff"]["version"], now);
  EXPECT_GT(now, held);
  EXPECT_FALSE(answer["diff"]["changed"].empty() && answer["diff"]["added"].empty()) << tap->body;
  kinwell::test::ApplyDiff(page, answer["diff"]);
  ASSERT_TRUE(tab.contains("diff")) << tab.dump().substr(0, 300);
  EXPECT_EQ(tab["diff"]["from"], held);
  EXPECT_GE(tab["version"].get<uint64_t>(), held + 1);

  // Whatever moved after the input's frame comes by the feed from the answer's version: once
  // the screen is at rest (two reads of the whole scene 100 ms apart name one version), the
  // page holds the server's scene. A whole scene is made between frames, so while something
  // moves it may be a frame behind the feed.
  json whole = server.Scene();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const json again = server.Scene();
    if (again["version"] == whole["version"]) break;
    whole = again;
  }
  json mine = page;
  if (whole["version"].get<uint64_t>() > now) {
    auto r = c.Get("/api/scene?after=" + std::to_string(now) + "&diff=1");
    ASSERT_TRUE(r);
    const json step = json::parse(r->body);
    ASSERT_EQ(step["version"], whole["version"]) << "the screen did not come to rest";
    kinwell::test::ApplyDiff(mine, step["diff"]);
  }
  EXPECT_EQ(mine, whole["scene"]);
}

// Without a version, or with one the server no longer holds, the answer has no diff (the feed
// sends the whole scene); a version that is not a number is refused with nothing done.
TEST(Serve, AnInputFromAnUnknownVersionGetsNoDiffAndABadVersionIsRefused) {
  Server server;
  const json first = server.Scene();
  const uint64_t list = NodeId(first["scene"], "MainList");
  ASSERT_NE(list, 0u);
  auto c = server.Client();
  const json base{{"node", list}, {"kind", "scroll"}, {"value", 0}};
  for (const json& after : {json(-1), json("1"), json(1.5), json(nullptr)}) {
    json body = base;
    body["after"] = after;
    auto r = c.Post("/api/input", body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << after;
    EXPECT_NE(r->body.find("'after' must be a scene version"), std::string::npos) << r->body;
  }
  EXPECT_EQ(server.Scene()["version"], first["version"]);
  for (const json& after : {json(0), json(uint64_t{1} << 40), json::object()}) {
    json body = base;
    if (!after.is_object()) body["after"] = after;
    auto r = c.Post("/api/input", body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    const json answer = json::parse(r->body);
    EXPECT_FALSE(answer.contains("diff")) << r->body;
    EXPECT_TRUE(answer["version"].is_number_unsigned()) << r->body;
  }
}

// Two tabs restoring a daily copy at once: one restore after the other, each keeping the
// store before it under a name of its own; a damaged copy is refused without a restart. Run
// under umask 022, the data directory and every file in it are still the owner's only.
TEST(Serve, TwoTabsRestoringADailyCopyKeepEachStoreBeforeThem) {
  const mode_t saved = ::umask(022);
  Server server;
  ::umask(saved);
  const fs::path data = server.dir / "data";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  fs::path copy;
  while (copy.empty() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data / "backups", ec))
      if (e.path().extension() == ".sqlite3") copy = e.path();
    if (copy.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(copy.empty()) << "no daily copy";
  const std::string bytes = kinwell::test::ReadFile(copy.string());
  auto launch = [&] { return json::parse(server.Client().Get("/api/info")->body)["launch"]; };
  const json before = launch();

  std::string damaged = bytes;
  damaged.replace(2 * 4096, 16, std::string(16, '\xff'));
  auto bad = server.Client().Post("/api/restore", damaged, "application/octet-stream");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->body.find("the copy is damaged"), std::string::npos) << bad->body;
  EXPECT_EQ(launch(), before);

  int ok[2] = {0, 0};
  std::thread tabs[2];
  for (int i = 0; i < 2; ++i) {
    tabs[i] = std::thread([&, i] {
      auto r = server.Client(30).Post("/api/restore", bytes, "application/octet-stream");
      ok[i] = r ? r->status : -1;
    });
  }
  for (auto& t : tabs) t.join();
  EXPECT_EQ(ok[0], 200);
  EXPECT_EQ(ok[1], 200);
  EXPECT_EQ(launch(), before.get<int>() + 2);
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("prefs.sqlite3.before-restore-", 0) == 0 && n.find("-wal") == std::string::npos &&
        n.find("-shm") == std::string::npos)
      kept.push_back(n);
    EXPECT_EQ(n.find(".upload-"), std::string::npos) << n;
  }
  EXPECT_EQ(kept.size(), 2u);
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    const auto mode = static_cast<unsigned>(e.status().permissions()) & 0777;
    EXPECT_EQ(mode, e.is_directory() ? 0700u : 0600u) << e.path();
  }
  EXPECT_EQ(static_cast<unsigned>(fs::status(data).permissions()) & 0777, 0700u);
}

TEST(Serve, TheClockPanelCannotMovePastTheCalendar) {
  Server server({"--clock-start", "9999-12-30 09:00:00"});
  auto c = server.Client();
  auto far = c.Post("/api/clock", R"({"days":2})", "application/json");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->status, 400);
  EXPECT_NE(far->body.find("12/31/9999"), std::string::npos) << far->body;
  auto near = c.Post("/api/clock", R"({"hours":1})", "application/json");
  ASSERT_TRUE(near);
  EXPECT_EQ(near->status, 200);
  EXPECT_NE(near->body.find("12/30/9999 10:00"), std::string::npos) << near->body;
}

namespace {
json Post(const Server& server, const std::string& path, const json& body, int* status = nullptr) {
  auto r = server.Client(15).Post(path, body.dump(), "application/json");
  EXPECT_TRUE(r) << path;
  if (!r) return json();
  if (status) *status = r->status;
  return json::parse(r->body, nullptr, false);
}
uint64_t LaunchOf(const Server& server) {
  auto r = server.Client().Get("/api/info");
  EXPECT_TRUE(r);
  return r ? json::parse(r->body)["launch"].get<uint64_t>() : 0;
}
}  // namespace

// A page reports when it is seen: a return after half an hour with no page seen, or the clock
// moved that far while one looks, is a new start through the restart path; a shorter one is not.
TEST(Serve, APageShownAfterTheGapStartsTheAppAgainAndAShorterAbsenceDoesNot) {
  Server server({"--clock-start", "2025-01-06 10:00:00"});
  int status = 0;
  for (const json& bad : {json::object(), json{{"page", "a b"}, {"visible", true}},
                          json{{"page", std::string(65, 'x')}, {"visible", true}},
                          json{{"page", "tab"}, {"visible", "yes"}}}) {
    const json r = Post(server, "/api/page", bad, &status);
    EXPECT_EQ(status, 400) << bad.dump();
    EXPECT_TRUE(r.contains("error")) << r.dump();
  }
  auto feed = server.Client().Get("/api/scene?page=%F0%9F%98%80");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 400);

  json r = Post(server, "/api/page", {{"page", "tab1"}, {"visible", true}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(r["restarted"], false);
  EXPECT_EQ(r["launch"], 1);
  Post(server, "/api/clock", {{"hours", 0.25}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(LaunchOf(server), 1u);  // a quarter of an hour with the page open
  Post(server, "/api/clock", {{"hours", 1}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(LaunchOf(server), 2u);  // an hour jumped while the page looks: time away

  // Hidden, then an hour passes: the next page shown starts the app again, a second one not.
  Post(server, "/api/page", {{"page", "tab1"}, {"visible", false}});
  Post(server, "/api/clock", {{"hours", 1}});
  EXPECT_EQ(LaunchOf(server), 2u);  // nobody looks: nothing starts
  r = Post(server, "/api/page", {{"page", "tab2"}, {"visible", true}});
  EXPECT_EQ(r["restarted"], true);
  EXPECT_EQ(r["launch"], 3);
  r = Post(server, "/api/page", {{"page", "tab1"}, {"visible", true}});
  EXPECT_EQ(r["restarted"], false);
  EXPECT_EQ(LaunchOf(server), 3u);
}

TEST(Serve, AwayAfterZeroKeepsOneLaunchAndABadDurationIsRefused) {
  Server server({"--clock-start", "2025-01-06 10:00:00", "--away-after", "0"});
  Post(server, "/api/page", {{"page", "tab1"}, {"visible", true}});
  Post(server, "/api/clock", {{"days", 1}});
  Post(server, "/api/page", {{"page", "tab1"}, {"visible", false}});
  Post(server, "/api/clock", {{"days", 1}});
  const json r = Post(server, "/api/page", {{"page", "tab1"}, {"visible", true}});
  EXPECT_EQ(r["restarted"], false);
  EXPECT_EQ(LaunchOf(server), 1u);

  kinwell::test::TempDir tmp{"kinwell-away"};
  Child bad = Child::Spawn(
      {KINWELL_BINARY, "serve", "--data", (tmp.path / "d").string(), "--away-after", "30"});
  const std::string out = bad.ReadUntil("\n");
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(out.find("--away-after expects a duration such as 30m"), std::string::npos) << out;
}

namespace {

// A page's event stream on a raw socket, read as it comes: the answer's status and each
// event's JSON.
struct Stream {
  int fd = -1;
  int status = 0;
  bool ended = false;
  std::string buf;
  std::vector<json> events;

  Stream(const Server& server, const std::string& query) : fd(server.Connect()) {
    const std::string req = "GET /api/events" + query +
                            " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                            "\r\n\r\n";
    EXPECT_EQ(write(fd, req.data(), req.size()), static_cast<ssize_t>(req.size()));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  Stream(Stream&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  ~Stream() {
    if (fd >= 0) close(fd);
  }
  uint64_t Latest() const { return events.empty() ? 0 : events.back()["version"].get<uint64_t>(); }
  // Takes what has come; the head first, then whole events (pings are left out).
  void Read() {
    char chunk[65536];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) buf.append(chunk, static_cast<size_t>(n));
    if (n == 0) ended = true;
    if (status == 0) {
      const size_t head = buf.find("\r\n\r\n");
      if (head == std::string::npos) return;
      status = std::stoi(buf.substr(9, 3));
      buf.erase(0, head + 4);
    }
    for (size_t end; (end = buf.find("\n\n")) != std::string::npos;) {
      const std::string block = buf.substr(0, end);
      buf.erase(0, end + 2);
      if (block.rfind("data: ", 0) == 0) events.push_back(json::parse(block.substr(6)));
    }
  }
};

// Reads every stream until `done` holds for each (or a minute has gone: the check then fails).
template <class Done>
bool WaitForAll(std::vector<Stream>& streams, Done done) {
  const auto until = Steady::now() + std::chrono::minutes(1);
  for (;;) {
    bool all = true;
    for (auto& s : streams) {
      s.Read();
      all = all && done(s);
    }
    if (all) return true;
    if (Steady::now() > until) return false;
    std::vector<pollfd> fds;
    for (auto& s : streams)
      if (!done(s) && !s.ended) fds.push_back({s.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
  }
}

// Taps the intro's second pager dot; returns the version the answer names.
uint64_t TapPagerDot(const Server& server, const json& scene) {
  std::vector<uint64_t> dots;
  std::function<void(const json&)> walk = [&](const json& n) {
    if (n.value("name", "") == "PagerDot") dots.push_back(n["id"].get<uint64_t>());
    for (const auto& key : {"roots", "children"})
      if (n.contains(key))
        for (const auto& c : n[key]) walk(c);
  };
  walk(scene);
  EXPECT_GE(dots.size(), 2u);
  if (dots.size() < 2) return 0;
  auto r = server.Client().Post("/api/input", json{{"node", dots[1]}, {"kind", "tap"}}.dump(),
                                "application/json");
  EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  return r && r->status == 200 ? json::parse(r->body)["version"].get<uint64_t>() : 0;
}

}  // namespace

// Two hundred pages (tabs, phones, a kiosk) each hold a stream: none holds one of the server's
// 64 threads, so another request is still answered, and a tap reaches every page.
TEST(Serve, EveryOneOfTwoHundredPagesGetsTheChange) {
  Server server;
  std::vector<Stream> pages;
  for (int i = 0; i < 200; ++i) pages.emplace_back(server, "?page=p" + std::to_string(i));
  ASSERT_TRUE(WaitForAll(pages, [](const Stream& s) { return !s.events.empty(); }));
  for (const auto& p : pages) {
    EXPECT_EQ(p.status, 200);
    EXPECT_TRUE(p.events[0].contains("scene"));  // a page that holds nothing gets it whole
  }
  auto info = server.Client().Get("/api/info");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200);

  const uint64_t tapped = TapPagerDot(server, server.Scene()["scene"]);
  ASSERT_GT(tapped, 0u);
  EXPECT_TRUE(WaitForAll(pages, [&](const Stream& s) { return s.Latest() >= tapped; }));
  int reached = 0;
  for (const auto& p : pages) reached += p.Latest() >= tapped ? 1 : 0;
  EXPECT_EQ(reached, 200);
}

// A page that opens its stream again names what it holds: the same run's version gets what
// changed since, another run's (the server was started again) the whole scene, and
// `whole=1` whole scenes only. Bad queries are refused with a JSON error.
TEST(Serve, AStreamStartsFromWhatThePageHoldsAndBadQueriesAreRefused) {
  Server server;
  std::vector<Stream> first;
  first.emplace_back(server, "?page=first");
  ASSERT_TRUE(WaitForAll(first, [](const Stream& s) { return !s.events.empty(); }));
  const json& hello = first[0].events[0];
  const std::string run = hello["run"].get<std::string>();
  const std::string held = std::to_string(hello["version"].get<uint64_t>());
  EXPECT_EQ(hello["soundNext"], first[0].events.back()["soundNext"]);

  std::vector<Stream> again;
  again.emplace_back(server, "?page=same&run=" + run + "&after=" + held);
  again.emplace_back(server, "?page=other-run&run=0123&after=" + held);
  again.emplace_back(server, "?page=whole&whole=1&run=" + run + "&after=" + held);
  const uint64_t tapped = TapPagerDot(server, hello["scene"]);
  ASSERT_TRUE(WaitForAll(again, [&](const Stream& s) { return s.Latest() >= tapped; }));
  EXPECT_EQ(again[0].events[0]["diff"]["from"].dump(), held);
  EXPECT_FALSE(again[0].events[0].contains("scene"));
  EXPECT_TRUE(again[1].events[0].contains("scene"));
  for (const auto& e : again[2].events) EXPECT_TRUE(e.contains("scene"));

  for (const std::string& bad : std::vector<std::string>{"?after=x", "?sounds=-", "?page=a%20b",
                                                         "?page=" + std::string(65, 'p')}) {
    auto r = server.Client().Get("/api/events" + bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_TRUE(json::parse(r->body, nullptr, false).contains("error")) << r->body;
  }
}
