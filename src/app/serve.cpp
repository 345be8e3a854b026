#include "app/serve.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

namespace kinwell::app {
namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
}  // namespace

int Serve(Session& session, const ServeOptions& options) {
  g_stop = false;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  const std::string webDir = engine::FindAssetDir(options.webDir, "KINWELL_WEB", "web");
  httplib::Server server;
  // Only files under the web folder are served.
  if (!server.set_mount_point("/", webDir)) {
    fmt::print(stderr, "kinwell: cannot serve the web folder {}\n", webDir);
    return 1;
  }
  if (!server.bind_to_port(options.host, options.port)) {
    fmt::print(stderr, "kinwell: cannot listen on {}:{}\n", options.host, options.port);
    return 1;
  }
  std::thread http([&] { server.listen_after_bind(); });

  try {
    session.Launch();
  } catch (const engine::LayoutError& e) {
    server.stop();
    http.join();
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return 1;
  }
  fmt::print("Kinwell is running at http://{}:{}/\n", options.host, options.port);
  std::fflush(stdout);

  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!g_stop) {
    auto& loop = session.Loop();
    const auto due = loop.NextDue();
    if (!loop.Busy() && (!due || *due > Session::kFrame)) {
      // Nothing to draw: sleep until the next due routine or action, or until work is posted.
      loop.WaitForWork(std::min(due.value_or(0.5), 0.5));
      if (!loop.Busy() && loop.NextDue().value_or(1.0) > Session::kFrame) continue;
    } else {
      std::this_thread::sleep_until(last + std::chrono::duration<double>(Session::kFrame));
    }
    const auto now = clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    session.Frame(dt);
  }
  server.stop();
  http.join();
  session.Quit();
  fmt::print("Kinwell stopped.\n");
  return 0;
}

}  // namespace kinwell::app
