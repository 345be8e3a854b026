// `kinwell serve`: sets the server up and runs the app's frames on the main thread.
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "app/pairing.h"
#include "app/serve.h"
#include "app/serve_state.h"
#include "app/web_api.h"
#include "engine/log.h"
#include "engine/text.h"

namespace kinwell::app {
namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

using Clock = std::chrono::steady_clock;

// A request holds one of the pool's threads while it is served (its head is gathered without
// one), and every socket read or write gives up soon: idle, slow or waiting clients cannot
// take every thread.
constexpr size_t kPoolThreads = 64;
constexpr int kSocketTimeoutMs = 1000;

// After a frame: publishes what it drew, the sound cues it played and the failures.
void Publish(Session& session, ServeState& sh) {
  size_t sounds = 0;
  session.Sound().Since(SIZE_MAX, &sounds);
  sh.main.Publish(session.Scene(), session.Loop(), [&] {
    const bool changed = sounds != sh.soundCount || session.FailureCount() != sh.failures;
    sh.soundCount = sounds;
    sh.failures = session.FailureCount();
    sh.failure = session.LastFailure();
    return changed;
  });
}

// The delivered notifications' list changed: a version of its own tells the pages.
void PublishNotifications(ServeState& sh, uint64_t mark) {
  {
    std::lock_guard lock(sh.main.mu);
    if (mark == sh.notificationsMark) return;
    sh.notificationsMark = mark;
    sh.main.PublishUndrawn();
  }
  sh.feed->Wake();
}

}  // namespace

int Serve(Session& session, const ServeOptions& options) {
  // An upload of a restore is tens of megabytes, read by any of the server's threads. Left to
  // itself the allocator keeps such buffers cached per thread after they are freed (resident
  // memory grew by the size of each upload) and gives each thread a region of its own (the
  // address space grew by 64 MB a thread): large buffers go back to the system when freed,
  // and the threads share a few regions.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_ARENA_MAX, 4);
  g_stop = false;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  const std::string webDir = engine::FindAssetDir(options.webDir, "KINWELL_WEB", "web");
  GuardOptions guarded(options.host, options.port);
  guarded.localPeers = options.localPeers;
  if (NeedsPairing(options.host, options.lan))
    guarded.devicesFile = Pairing::DevicesFile(session.DataDir());
  WebGuard guard(guarded);
  GateOptions gate;
  gate.workers = kPoolThreads;
  gate.ioTimeoutMs = kSocketTimeoutMs;
  gate.isLocal = [&guard](const std::string& peer) { return guard.IsLocalPeer(peer); };
  gate.screen = [&guard](const httplib::Request& req, httplib::Response& res) {
    return guard.Screen(req, res);
  };
  gate.answerHeaders = AnswerHeaders();
  GatedServer server(gate);
  // Only files under the web folder are served.
  if (!server.set_mount_point("/", webDir)) {
    fmt::print(stderr, "kinwell: cannot serve the web folder {}\n", webDir);
    return 1;
  }
  // Small answers go out at once: without this, Nagle's delay holds a changed scene back.
  server.set_tcp_nodelay(true);
  ServeState sh;
  sh.visits = std::make_unique<VisitKeeper>(session, options.awayAfter,
                                            [&session, &sh] { RestartApp(session, sh); });
  sh.run = RandomHex(8);
  PageFeed feed(
      [&session, &sh](const PageFeed::Held& held) { return FeedUpdate(session, sh, held); },
      // The one place that follows pages coming and going (by page id, on the feed's
      // thread): the visits rule's record of which pages still have their feed.
      PageFeed::Hooks{[&sh](const std::string& page) { sh.feeds.Feed(page, true); },
                      [&sh](const std::string& page) { sh.feeds.Feed(page, false); }});
  sh.feed = &feed;
  const bool desktop =
      options.desktopNotifications && SessionBusAvailable() && CommandAvailable("notify-send");
  NotificationWatcher watcher(desktop ? "notify-send" : "",
                              desktop && CommandAvailable("busctl") ? "busctl" : "");
  sh.notifications = &watcher;
  InstallRoutes(server, session, sh, feed, guard);
  errno = 0;
  if (!server.Bind(options.host, options.port)) {
    const int why = errno;
    fmt::print(stderr, "kinwell: cannot listen on {}:{}: {}\n", options.host, options.port,
               why == EADDRINUSE ? "the port is taken (is another kinwell or program using it?)"
               : why != 0        ? std::strerror(why)
                                 : "the address cannot be used");
    return 1;
  }
  std::thread http([&] { server.listen_after_bind(); });

  try {
    session.Launch();
  } catch (const engine::LayoutError& e) {
    server.stop();
    http.join();
    server.Close();
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return 1;
  }
  Publish(session, sh);
  if (guard.CanPair()) fmt::print("{}", PairingBanner(guard.NewPairingUrl()));
  // Listening on every address: this machine's own screen opens it on loopback.
  const bool everywhere = options.host == "0.0.0.0" || options.host == "::";
  fmt::print("Kinwell is running at http://{}:{}/\n", everywhere ? "127.0.0.1" : options.host,
             options.port);
  std::error_code absError;
  const auto dataDir = std::filesystem::absolute(session.DataDir(), absError);
  fmt::print("Data: {} (its log: kinwell.log)\n",
             absError ? session.DataDir() : dataDir.lexically_normal().string());
  std::fflush(stdout);

  engine::Log().Info(
      fmt::format("Desktop notifications: {}", desktop ? "on (notify-send)"
                                               : !options.desktopNotifications
                                                   ? "off (--no-desktop-notifications)"
                                                   : "off (no session bus or no notify-send)"));

  auto last = Clock::now();
  while (!g_stop) {
    watcher.MaybePoll(session);
    PublishNotifications(sh, watcher.ListChanges());
    auto& loop = session.Loop();
    const auto due = loop.NextDue();
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - last).count(); };
    if (!loop.Busy() && (!due || *due - since() > Session::kFrame)) {
      // Nothing to draw: sleep until the next routine or delayed action is due (game time
      // moves with the real clock between frames), or until work is posted.
      loop.WaitForWork(std::min(due ? *due - since() : 0.5, 0.5));
      if (!loop.Busy() && (!due || *due - since() > Session::kFrame / 2)) continue;
    } else if (!loop.HasPosted()) {
      // Frames at 60 per second while something moves; a user's input does not wait for
      // the next one.
      loop.WaitForWork(Session::kFrame - since());
    }
    // Restart and view changes run between frames: they replace the loop.
    if (sh.main.RunHandedOver()) {
      watcher.Poke();  // a launch delivers what fell due while the app was closed
      Publish(session, sh);
      last = Clock::now();
      continue;
    }
    // Pages whose feed is gone count as hidden; before the frame (and the input it runs), a
    // clock that jumped while a page looked, or a new day, is seen to.
    for (const auto& page : sh.feeds.TakeGone()) sh.visits->Hide(page);
    if (sh.visits->Step()) {
      watcher.Poke();
      Publish(session, sh);
      last = Clock::now();
      continue;
    }
    const auto now = Clock::now();
    // Game time follows the real clock, sleeps included, so that timers come due on time.
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    session.Frame(dt);
    Publish(session, sh);
  }
  sh.main.Stop();
  feed.Stop();
  server.stop();
  http.join();
  server.Close();
  session.Quit();
  fmt::print("Kinwell stopped.\n");
  return 0;
}

}  // namespace kinwell::app
