#pragma once
// `kinwell serve` as a child process on a free loopback port with a fresh data directory,
// and a client for it. Traffic stays on 127.0.0.0/8.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "achievements/device_session.h"

extern char** environ;

namespace kinwell::test {

inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class ServedApp {
 public:
  // Starts `kinwell serve --data DIR --port P EXTRA...`; `host` is where the client connects.
  explicit ServedApp(std::vector<std::string> extra, std::string host = "127.0.0.1")
      : host_(std::move(host)), port_(FreePort()) {
    std::vector<std::string> args = {KINWELL_BINARY,   "serve",  "--data",
                                     dir_.Sub("data"), "--port", std::to_string(port_)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string errPath = dir_.Sub("stderr");
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    // Reads the program's output up to its address line (and the lines printed before it).
    char buf[4096];
    while (output_.find("running at") == std::string::npos) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
    outFd_ = out[0];
  }
  ~ServedApp() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
  }
  ServedApp(const ServedApp&) = delete;
  ServedApp& operator=(const ServedApp&) = delete;

  bool Running() const { return output_.find("running at") != std::string::npos; }
  const std::string& Output() const { return output_; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  std::string HostHeader() const { return host_ + ":" + std::to_string(port_); }
  std::string DataDir() const { return dir_.Sub("data"); }

  // A client from `from` (a loopback alias the connection leaves from; empty: any).
  httplib::Client Client(const std::string& from = "") const {
    httplib::Client c(host_, port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(30);
    if (!from.empty()) c.set_interface(from);
    return c;
  }

 private:
  TempDir dir_;
  std::string host_;
  int port_;
  pid_t pid_ = -1;
  int outFd_ = -1;
  std::string output_;
};

}  // namespace kinwell::test
