#include "app/serve.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <sys/socket.h>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/backup_web.h"
#include "app/http_gate.h"
#include "app/http_transfer.h"
#include "app/page_feed.h"
#include "app/pairing.h"
#include "app/scene_diff.h"
#include "app/desktop_notify.h"
#include "app/web_api.h"
#include "app/visits.h"
#include "app/web_guard.h"
#include "core/AppManager.h"
#include "engine/input.h"
#include "engine/snapshot.h"
#include "engine/text.h"

namespace kinwell::app {
namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A request holds one of the pool's threads while it is served (its head is gathered without
// one), so waiting scene requests are held to a few and every socket read or write gives up
// soon: idle, slow or waiting clients cannot take every thread. Pages follow
// the scene over the page feed, which holds no thread of the pool.
constexpr size_t kPoolThreads = 64;
constexpr int kMaxWaitingScenes = 8;
constexpr int kSocketTimeoutMs = 1000;
constexpr auto kSceneWait = std::chrono::seconds(20);
// A paired device's stream ends after this, so that its next one passes the pairing check
// again (a forgotten device is refused then).
constexpr auto kRemoteStreamLife = std::chrono::seconds(30);

// What the HTTP threads share with the main thread.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  engine::FrameLoop* loop = nullptr;  // the open app's loop; replaced on restart
  // The whole scene's text as it was at `sceneVersion`; put together only when a page asks
  // for it (a load, or a version no longer held), since at a thousand cards it is a megabyte.
  std::string scene = "{\"roots\":[]}";
  uint64_t sceneVersion = 0;
  uint64_t scenesMade = 0;  // texts made so far
  uint64_t version = 1;
  uint64_t drawnChanged = 1;     // the last version whose drawn scene changed
  SceneHistory history;          // recent versions, for pages that ask for what changed
  engine::SceneTracker tracker;  // main thread only: what the drawn scene was at the last frame
  uint64_t frames = 0;           // frames finished (their snapshot taken)
  size_t soundCount = 0;
  int waitingScenes = 0;  // scene requests waiting for a change
  // Failed actions so far and the last one's message: the page shows it when the count grows.
  uint64_t failures = 0;
  std::string failure;
  bool stopping = false;
  // Set by HTTP threads; done on the main thread between frames.
  std::function<void()> betweenFrames;
  std::promise<std::string>* betweenDone = nullptr;
  NotificationWatcher* notifications = nullptr;  // poked when a request may have delivered some
  // Launches of the app since the server started: a restart asked for by a view that saw
  // launch N happens once, however often it is asked.
  uint64_t launch = 1;
  PageFeeds feeds;                      // which pages still have their feed (any thread)
  std::unique_ptr<VisitKeeper> visits;  // main thread only
  // Changes of the delivered notifications' list seen so far: a page asks for the list when
  // this grows.
  uint64_t notificationsMark = 0;
  // The page feed: woken when a version is published. Set before the server starts.
  PageFeed* feed = nullptr;
  // This run of the server: a page that saw another run's versions is sent the whole scene.
  std::string run;
  bool feedSceneAsked = false;  // a whole scene for the feed is being made
  bool feedSceneMade = false;   // and it was made: used once, even if a frame moved since
  bool feedWantsScene = false;  // one was wanted while the app had no loop: asked again
};

// Closes and opens the app, as a user would (the side panel's restart); on the main thread
// between frames.
void RestartApp(Session& session, Shared& sh) {
  {
    std::lock_guard lock(sh.mu);
    sh.loop = nullptr;  // nothing is posted to a loop that is going away
    ++sh.launch;
  }
  session.Quit();
  session.Launch();
}

const char* const kBadPageId = "'page' must be a page id (1 to 64 letters, digits, - or _)";

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(engine::DumpJson(body), "application/json");
}
void Refuse(httplib::Response& res, const std::string& why, int status = 400) {
  Reply(res, status, json{{"error", why}});
}

// Runs `fn` on the main thread at the start of the next frame and waits for the frame after
// it to be drawn; returns fn's result, or nullopt when the app did not answer in time.
std::optional<std::string> RunOnMain(Shared& sh, std::function<std::string()> fn,
                                     uint64_t* versionAfter = nullptr, bool ownAction = false) {
  auto result = std::make_shared<std::promise<std::string>>();
  auto frame = std::make_shared<uint64_t>(0);
  auto fut = result->get_future();
  {
    std::unique_lock lock(sh.mu);
    // While a restart replaces the loop, a request waits for the new one.
    sh.cv.wait_for(lock, std::chrono::seconds(5), [&] { return sh.loop || sh.stopping; });
    if (!sh.loop || sh.stopping) return std::nullopt;
    sh.loop->Post(
        [fn = std::move(fn), result, frame, &sh] {
          {
            // The frame this runs in; its snapshot is the one that shows the change.
            std::lock_guard frameLock(sh.mu);
            *frame = sh.frames + 1;
          }
          std::string r;
          try {
            r = fn();
          } catch (const std::exception& e) {
            r = e.what();
          }
          result->set_value(r);
        },
        ownAction);
  }
  if (fut.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  std::string r = fut.get();
  std::unique_lock lock(sh.mu);
  const uint64_t target = *frame;
  sh.cv.wait_for(lock, std::chrono::seconds(2), [&] { return sh.frames >= target || sh.stopping; });
  if (versionAfter) *versionAfter = sh.version;
  return r;
}

// The whole scene's text and the version it shows. Made on the main thread from the tracker's
// kept texts when the one held is out of date; if the app does not answer in time, the last
// one made is given with its version (the page then catches up through diffs).
std::string WholeScene(Shared& sh, uint64_t& version) {
  std::unique_lock lock(sh.mu);
  auto fresh = [&] { return sh.sceneVersion >= sh.drawnChanged; };
  if (!fresh()) {
    sh.cv.wait_for(lock, std::chrono::seconds(5), [&] { return sh.loop || sh.stopping; });
    if (sh.loop && !sh.stopping) {
      const uint64_t made = sh.scenesMade;
      sh.loop->Post([&sh] {
        // On the main thread, between two frames: the tracker holds what was last published.
        std::string text = sh.tracker.Snapshot();
        std::lock_guard l(sh.mu);
        sh.scene = std::move(text);
        sh.sceneVersion = sh.version;
        ++sh.scenesMade;
        sh.cv.notify_all();
      });
      // Waits for this text, not for one still current: while something moves, the next
      // frame may come before this thread wakes.
      sh.cv.wait_for(lock, std::chrono::seconds(5),
                     [&] { return sh.scenesMade > made || sh.stopping; });
    }
  }
  // Versions that changed only sounds or failures show the same scene.
  if (fresh()) sh.sceneVersion = sh.version;
  version = sh.sceneVersion;
  return sh.scene;
}

// Under sh.mu: has the whole scene's text made on the main thread for the feed, which is
// woken once it is (the feed never waits for the main thread).
void AskSceneForFeed(Shared& sh) {
  if (sh.feedSceneAsked) return;
  if (!sh.loop || sh.stopping) {
    sh.feedWantsScene = true;  // asked again once the new loop publishes
    return;
  }
  sh.feedSceneAsked = true;
  sh.loop->Post([&sh] {
    std::string text = sh.tracker.Snapshot();
    {
      std::lock_guard l(sh.mu);
      sh.scene = std::move(text);
      sh.sceneVersion = sh.version;
      ++sh.scenesMade;
      sh.feedSceneAsked = false;
      sh.feedSceneMade = true;
      sh.cv.notify_all();
    }
    sh.feed->Wake();
  });
}

// What the feed sends a page that holds `held`: the diff from its version, else the whole
// scene, with the sound cues it has not played and the failures; on the feed's thread.
PageFeed::Update FeedUpdate(Session& session, Shared& sh, const PageFeed::Held& held) {
  PageFeed::Update u;
  std::optional<SceneHistory> history;
  {
    std::lock_guard lock(sh.mu);
    if (held.version == sh.version) return u;
    // A version above the latest is another run's: it gets the whole scene.
    if (!held.whole && held.version > 0 && held.version < sh.version)
      history = sh.history.Since(held.version);
  }
  std::optional<json> diff = history ? history->DiffFrom(held.version) : std::nullopt;
  std::string scene;
  json meta;
  {
    std::lock_guard lock(sh.mu);
    if (!diff) {
      // A text made for the feed is sent with its version even when something has moved
      // since (the page catches up by diffs): while something moves, waiting for a current
      // one would never end.
      // Only the text made for this ask, and only a few frames behind (its diffs are held).
      const bool fresh = sh.sceneVersion >= sh.drawnChanged;
      const bool made = std::exchange(sh.feedSceneMade, false) && sh.version - sh.sceneVersion < 60;
      if (!fresh && !made) {
        AskSceneForFeed(sh);
        u.state = PageFeed::Update::Later;
        return u;
      }
      // Versions that changed only sounds or failures show the same scene.
      if (fresh) sh.sceneVersion = sh.version;
      u.version = sh.sceneVersion;
      scene = sh.scene;
    } else {
      u.version = (*diff)["version"].get<uint64_t>();
    }
    meta = {{"version", u.version},
            {"failures", sh.failures},
            {"failure", sh.failure},
            {"notifications", sh.notificationsMark},
            {"run", sh.run}};
  }
  auto cues = session.Sound().Since(held.soundNext == SIZE_MAX ? 0 : held.soundNext, &u.soundNext);
  if (held.soundNext == SIZE_MAX) cues.clear();
  meta["sounds"] = std::move(cues);
  meta["soundNext"] = u.soundNext;
  if (diff) meta["diff"] = std::move(*diff);
  u.data = engine::DumpJson(meta);
  if (!diff) {
    u.data.pop_back();
    u.data += ",\"scene\":" + scene + "}";
  }
  u.state = PageFeed::Update::Ready;
  return u;
}

// Runs `fn` on the main thread between two frames (a restart) and waits for it; one asked
// for while another runs waits its turn.
std::optional<std::string> RunBetweenFrames(Shared& sh, std::function<void()> fn) {
  std::promise<std::string> done;
  auto fut = done.get_future();
  {
    std::unique_lock lock(sh.mu);
    sh.cv.wait_for(lock, std::chrono::seconds(10),
                   [&] { return sh.stopping || (!sh.betweenFrames && sh.loop); });
    if (sh.stopping || sh.betweenFrames || !sh.loop) return std::nullopt;
    sh.betweenFrames = std::move(fn);
    sh.betweenDone = &done;
    sh.loop->Post([] {});  // wakes the sleeping loop
  }
  if (fut.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    {
      std::lock_guard lock(sh.mu);
      if (sh.betweenDone == &done) {  // never started: taken back
        sh.betweenDone = nullptr;
        sh.betweenFrames = nullptr;
        return std::nullopt;
      }
    }
    // Started (a long restore): it holds this promise and the caller's locals, so it is
    // waited for to its end rather than left to write into a finished request.
    fut.wait();
  }
  return fut.get();
}

std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Refuse(res, "the body must be a JSON object");
    return std::nullopt;
  }
  return j;
}

std::optional<engine::UserInput> ParseInput(const json& j, std::string* err) {
  static const std::map<std::string, engine::InputKind> kinds = {
      {"tap", engine::InputKind::Tap},     {"type", engine::InputKind::Type},
      {"slide", engine::InputKind::Slide}, {"toggle", engine::InputKind::Toggle},
      {"drag", engine::InputKind::Drag},   {"scroll", engine::InputKind::Scroll}};
  if (!j.contains("kind") || !j["kind"].is_string() || !kinds.count(j["kind"].get<std::string>())) {
    *err = "'kind' must be tap, type, slide, toggle, drag or scroll";
    return std::nullopt;
  }
  engine::UserInput in(kinds.at(j["kind"].get<std::string>()));
  switch (in.kind) {
    case engine::InputKind::Type:
      if (!j.contains("text") || !j["text"].is_string() ||
          j["text"].get_ref<const std::string&>().size() > 10000) {
        *err = "'text' must be a text";
        return std::nullopt;
      }
      in.text = j["text"].get<std::string>();
      break;
    case engine::InputKind::Slide:
    case engine::InputKind::Drag:
    case engine::InputKind::Scroll:
      if (!j.contains("value") || !j["value"].is_number() ||
          !std::isfinite(j["value"].get<double>())) {
        *err = "'value' must be a number";
        return std::nullopt;
      }
      in.value = j["value"].get<double>();
      break;
    case engine::InputKind::Toggle:
      if (!j.contains("on") || !j["on"].is_boolean()) {
        *err = "'on' must be true or false";
        return std::nullopt;
      }
      in.on = j["on"].get<bool>();
      break;
    case engine::InputKind::Tap:
      break;
  }
  return in;
}

// The page's view of the app: the scene as it changes.
void SceneRoute(httplib::Server& server, Session& session, Shared& sh, bool /*virtualClock*/) {
  server.Get("/api/scene", [&](const httplib::Request& req, httplib::Response& res) {
    uint64_t after = 0;
    size_t soundsFrom = SIZE_MAX;
    try {
      if (req.has_param("after")) after = std::stoull(req.get_param_value("after"));
      if (req.has_param("sounds")) soundsFrom = std::stoull(req.get_param_value("sounds"));
    } catch (const std::exception&) {
      return Refuse(res, "'after' and 'sounds' must be whole numbers");
    }
    // The page's feed is open while this request waits: a page without one is gone.
    const std::string page = req.has_param("page") ? req.get_param_value("page") : "";
    if (req.has_param("page") && !IsPageId(page)) return Refuse(res, kBadPageId);
    struct FeedOpen {
      PageFeeds& feeds;
      const std::string& page;
      FeedOpen(PageFeeds& f, const std::string& p) : feeds(f), page(p) {
        if (!page.empty()) feeds.Feed(page, true);
      }
      ~FeedOpen() {
        if (!page.empty()) feeds.Feed(page, false);
      }
    } open(sh.feeds, page);
    std::string scene, failure;
    uint64_t version, failures, notifications;
    bool busy = false;
    std::optional<SceneHistory> history;
    {
      std::unique_lock lock(sh.mu);
      // Past the limit a request is answered at once with what there is, marked busy so
      // that the page waits a moment before it asks again.
      busy = sh.waitingScenes >= kMaxWaitingScenes;
      if (!busy) {
        ++sh.waitingScenes;
        sh.cv.wait_for(lock, kSceneWait, [&] { return sh.version > after || sh.stopping; });
        --sh.waitingScenes;
      }
      version = sh.version;
      failures = sh.failures;
      failure = sh.failure;
      notifications = sh.notificationsMark;
      if (req.has_param("diff") && after > 0) history = sh.history.Since(after);
    }
    // A page that holds `after` gets only what changed since (nothing, when nothing did),
    // worked out off the lock; a version no longer held gets the whole scene.
    std::optional<json> diff = history ? history->DiffFrom(after) : std::nullopt;
    if (!diff) {
      scene = WholeScene(sh, version);
      std::lock_guard lock(sh.mu);
      failures = sh.failures;
      failure = sh.failure;
    }
    size_t next = 0;
    auto cues = session.Sound().Since(soundsFrom == SIZE_MAX ? 0 : soundsFrom, &next);
    if (soundsFrom == SIZE_MAX) cues.clear();
    json meta{{"version", version},
              {"sounds", cues},
              {"soundNext", next},
              {"busy", busy},
              {"failures", failures},
              {"failure", failure},
              {"notifications", notifications}};
    if (diff) meta["diff"] = std::move(*diff);
    std::string body = engine::DumpJson(meta);
    if (!diff) {
      body.pop_back();
      body += ",\"scene\":" + scene + "}";
    }
    res.set_content(body, "application/json");
  });
}

// The page's stream of scene updates (server-sent events): each event is what /api/scene
// would answer a page that holds the version the stream sent last. `after` and `sounds` as
// for /api/scene, `run` the server run they are from, `whole=1` whole scenes only, `page` the
// page's id (letters, digits, '-' and '_'; a reload is a new page).
void EventsRoute(httplib::Server& server, Shared& sh, PageFeed& feed, const WebGuard& guard) {
  server.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
    static std::atomic<uint64_t> unnamed{0};
    PageFeed::Held held;
    try {
      if (req.has_param("after")) held.version = std::stoull(req.get_param_value("after"));
      if (req.has_param("sounds")) held.soundNext = std::stoull(req.get_param_value("sounds"));
    } catch (const std::exception&) {
      return Refuse(res, "'after' and 'sounds' must be whole numbers");
    }
    if (req.get_param_value("run") != sh.run) held.version = 0;
    held.whole = req.get_param_value("whole") == "1";
    std::string page = req.get_param_value("page");
    if (page.empty()) page = fmt::format("page-{}", ++unnamed);
    const bool named = page.size() <= 64 && std::all_of(page.begin(), page.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
                       });
    if (!named) return Refuse(res, "'page' must be up to 64 letters, digits, '-' or '_'");
    const auto life =
        guard.IsLocalPeer(req.remote_addr)
            ? std::chrono::steady_clock::duration::zero()
            : std::chrono::duration_cast<std::chrono::steady_clock::duration>(kRemoteStreamLife);
    AnswerWithStream(feed, req, res, page, held, life);
  });
}

// Runs a user's action on the main thread and answers the page. `onMain` finds what to act
// on and runs it as an action (`session.Act`, its outcome kept); its text is why there was
// nothing to act on, or why the input was refused (`*unreachable`: no person could make it
// now). A store another program holds is waited for here, off the frame; the action runs once
// the lock is gone, or is refused with nothing changed. The answer carries what `more` adds
// and, for a page that holds version `held`, the diff since.
using OnMain = std::function<std::string(Session::Outcome& outcome, bool& unreachable)>;
void ActAndAnswer(Session& session, Shared& sh, httplib::Response& res,
                  std::optional<uint64_t> held, OnMain onMain,
                  std::function<void(json&)> more = nullptr) {
  uint64_t version = 0;
  const auto until = Clock::now() + std::chrono::duration<double>(Session::kLockWait);
  for (;;) {
    auto outcome = std::make_shared<Session::Outcome>();
    auto unreachable = std::make_shared<bool>(false);
    auto r = RunOnMain(
        sh, [onMain, outcome, unreachable] { return onMain(*outcome, *unreachable); }, &version,
        true);
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!outcome->ran) {
      const double left = std::chrono::duration<double>(until - Clock::now()).count();
      if (left > 0 && session.Prefs().WaitWritable(left)) continue;
      session.Logger().Error("an input was not run: the store stayed locked");
      return Refuse(res, outcome->message, 503);
    }
    if (!outcome->ok) return Refuse(res, outcome->message, 500);
    if (r->empty()) break;
    if (!*unreachable) return Refuse(res, *r, 400);
    // A node no person could touch now (covered, off screen, held while something moves) is
    // an ordinary answer, not an error: the page shows the refusal where the tap landed.
    return Reply(res, 200, json{{"ok", false}, {"version", version}, {"refused", *r}});
  }
  json answer{{"ok", true}, {"version", version}};
  if (more) more(answer);
  // The diff the feed would send a page at `held` (the input's frame is drawn by now); a
  // version no longer held gets none, and the feed brings the whole scene.
  if (held) {
    std::optional<SceneHistory> history;
    {
      std::lock_guard lock(sh.mu);
      history = sh.history.Since(*held);
    }
    if (auto diff = history->DiffFrom(*held)) {
      answer["version"] = (*diff)["version"];
      answer["diff"] = std::move(*diff);
    }
  }
  Reply(res, 200, answer);
}

// The scene version a page holds (`after`): the answer then brings what the input changed,
// so that it is redrawn without waiting for the scene feed.
bool HeldVersion(const json& j, httplib::Response& res, std::optional<uint64_t>* held) {
  if (!j.contains("after")) return true;
  if (!j["after"].is_number_unsigned()) {
    Refuse(res, "'after' must be a scene version");
    return false;
  }
  *held = j["after"].get<uint64_t>();
  return true;
}

// The user's input on a node of the scene.
void InputRoute(httplib::Server& server, Session& session, Shared& sh, bool /*virtualClock*/) {
  server.Post("/api/input", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    if (!j->contains("node") || !(*j)["node"].is_number_unsigned())
      return Refuse(res, "'node' must be a node id");
    std::string err;
    auto in = ParseInput(*j, &err);
    if (!in) return Refuse(res, err);
    const uint64_t id = (*j)["node"].get<uint64_t>();
    // The backdrop a tap landed on when the page passes it to its dialog's close button: a
    // backdrop still fading in (or out) holds the tap, so a second tap on an opener does not
    // close what it has just opened.
    uint64_t via = 0;
    if (j->contains("via")) {
      if (!(*j)["via"].is_number_unsigned()) return Refuse(res, "'via' must be a node id");
      via = (*j)["via"].get<uint64_t>();
    }
    // The scene version the page holds: the answer then brings what the input changed, so
    // that a tap is redrawn without waiting for the scene feed.
    std::optional<uint64_t> held;
    if (!HeldVersion(*j, res, &held)) return;
    ActAndAnswer(session, sh, res, held,
                 [&session, id, via, input = *in](Session::Outcome& outcome,
                                                  bool& unreachable) -> std::string {
                   auto* scene = session.Scene();
                   if (!scene) return "the app is not running";
                   engine::GameObject* node = scene->FindById(id);
                   if (!node) return fmt::format("no node {}", id);
                   if (const engine::GameObject* backdrop = via ? scene->FindById(via) : nullptr)
                     if (const engine::GameObject* holder = engine::InputGate::HeldBy(*backdrop)) {
                       unreachable = true;
                       return fmt::format("'{}' waits while '{}' moves", backdrop->name,
                                          holder->name);
                     }
                   std::string refused;
                   outcome = session.Act(
                       fmt::format("{} {}", engine::InputKindName(input.kind), node->name),
                       [&] { refused = engine::ApplyInput(*node, input, &unreachable); }, true);
                   return refused;
                 });
  });

  // The browser's Back: {"top": ID} names the sheet the page draws on top. The answer says
  // what came of it: "closed" (something on top was closed), "again" (the screen moves and
  // takes no tap yet: the page asks again), or neither: on the main screen there is nothing
  // to close, and the page leaves.
  server.Post("/api/back", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = req.body.empty() ? std::optional<json>(json::object()) : Body(req, res);
    if (!j) return;
    std::optional<uint64_t> top, held;
    if (j->contains("top")) {
      if (!(*j)["top"].is_number_unsigned()) return Refuse(res, "'top' must be a node id");
      top = (*j)["top"].get<uint64_t>();
    }
    if (!HeldVersion(*j, res, &held)) return;
    auto back = std::make_shared<BackResult>();
    ActAndAnswer(
        session, sh, res, held,
        [&session, top, back](Session::Outcome& outcome, bool&) {
          auto* scene = session.Scene();
          if (!scene) return std::string("the app is not running");
          outcome = session.Act(
              "back", [&] { *back = GoBack(*scene, top); }, true);
          // A close control refused for another reason than the moving screen is a fault of
          // the layout: said, and the page stays.
          if (!back->refused.empty() && !back->unreachable) return back->refused;
          return std::string();
        },
        [back](json& answer) {
          answer["closed"] = back->closed;
          answer["again"] = !back->closed && !back->refused.empty();
        });
  });
}

// The app as a whole: restarting it, a new view joining, what the page shows beside it.
void AppRoutes(httplib::Server& server, Session& session, Shared& sh, bool virtualClock) {
  // {"launch": N} (the launch the asking view shows) makes a second click a no-op;
  // {"aspect": A} (that view's shape) is what the relaunched screens classify.
  server.Post("/api/restart", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = req.body.empty() ? std::optional<json>(json::object()) : Body(req, res);
    if (!j) return;
    std::optional<uint64_t> seen;
    if (j->contains("launch")) {
      if (!(*j)["launch"].is_number_unsigned())
        return Refuse(res, "'launch' must be a launch number");
      seen = (*j)["launch"].get<uint64_t>();
    }
    std::optional<double> aspect;
    if (j->contains("aspect")) {
      if (!(*j)["aspect"].is_number()) return Refuse(res, "'aspect' must be a number");
      aspect = (*j)["aspect"].get<double>();
      if (!(*aspect > 0.1 && *aspect < 10)) return Refuse(res, "'aspect' is out of range");
    }
    bool restarted = false;
    auto r = RunBetweenFrames(sh, [&] {
      {
        std::lock_guard lock(sh.mu);
        if (seen && *seen != sh.launch) return;  // that launch was already restarted
      }
      if (aspect) session.Runtime().viewAspect = *aspect;
      RestartApp(session, sh);
      restarted = true;
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!r->empty()) return Refuse(res, *r, 500);
    std::lock_guard lock(sh.mu);
    Reply(res, 200, json{{"ok", true}, {"restarted", restarted}, {"launch", sh.launch}});
  });

  // {"page": ID, "visible": true|false}: a page was shown or hidden (or closed, when it can
  // say so). A page shown after no page was for a while starts the app again, as a phone does.
  server.Post("/api/page", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    if (!j->contains("page") || !(*j)["page"].is_string() ||
        !IsPageId((*j)["page"].get<std::string>()))
      return Refuse(res, kBadPageId);
    if (!j->contains("visible") || !(*j)["visible"].is_boolean())
      return Refuse(res, "'visible' must be true or false");
    const std::string page = (*j)["page"].get<std::string>();
    const bool visible = (*j)["visible"].get<bool>();
    // A page that reports and then never opens its feed is gone after the grace.
    sh.feeds.Feed(page, true);
    sh.feeds.Feed(page, false);
    bool restarted = false;
    auto r = RunBetweenFrames(sh, [&] {
      if (visible) restarted = sh.visits->Show(page);
      else sh.visits->Hide(page);
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!r->empty()) return Refuse(res, *r, 500);
    std::lock_guard lock(sh.mu);
    Reply(res, 200, json{{"ok", true}, {"restarted", restarted}, {"launch", sh.launch}});
  });

  // A new view (a second tab, another window shape) joins the running app as it is: the
  // screens keep the shape they were made for until the user restarts the app.
  server.Post("/api/view", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    if (!j->contains("aspect") || !(*j)["aspect"].is_number())
      return Refuse(res, "'aspect' must be a number");
    const double aspect = (*j)["aspect"].get<double>();
    if (!(aspect > 0.1 && aspect < 10)) return Refuse(res, "'aspect' is out of range");
    // Shared: a late answer must not write into this handler's frame.
    auto shown = std::make_shared<double>(0);
    auto r = RunOnMain(sh, [&session, shown] {
      *shown = session.Runtime().viewAspect;
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    std::lock_guard lock(sh.mu);
    Reply(res, 200,
          json{{"ok", true}, {"relaunched", false}, {"aspect", *shown}, {"launch", sh.launch}});
  });

  server.Get("/api/info", [&, virtualClock](const httplib::Request&, httplib::Response& res) {
    json info{{"virtualClock", virtualClock}, {"notificationsOpen", true}};
    auto r = RunOnMain(sh, [&session, &info] {
      info["now"] = session.Clock().Now().ToStored();
      info["aspect"] = session.Runtime().viewAspect;
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    {
      std::lock_guard lock(sh.mu);
      info["launch"] = sh.launch;
    }
    Reply(res, 200, info);
  });
}

// The side panel: moving the virtual clock, the delivered notifications, opening from one.
void PanelRoutes(httplib::Server& server, Session& session, Shared& sh, bool virtualClock) {
  server.Post("/api/clock", [&, virtualClock](const httplib::Request& req, httplib::Response& res) {
    if (!virtualClock) return Refuse(res, "the clock is real (start with --virtual-clock)");
    auto j = Body(req, res);
    if (!j) return;
    double hours = 0;
    if (j->contains("hours") && (*j)["hours"].is_number()) hours += (*j)["hours"].get<double>();
    if (j->contains("days") && (*j)["days"].is_number()) hours += 24 * (*j)["days"].get<double>();
    if (!(hours > 0 && hours <= 24 * 366))
      return Refuse(res, "give 'hours' or 'days' above 0 (a year at most)");
    std::string now;
    auto r = RunOnMain(sh, [&session, &sh, hours, &now] {
      if (auto why = engine::CheckClockStep(session.Clock().Now(), hours * 3600); !why.empty())
        return why;
      const auto step = engine::TimeSpan::FromHours(hours);
      sh.visits->SitThrough(step,
                            [&session](engine::TimeSpan s) { session.Virtual()->Advance(s); });
      // The page shows the jump at once, not at the app's next minute; a jump that counts as
      // time away starts the app again instead, just below.
      if (AppManager::instance && !sh.visits->IsAway(step))
        AppManager::instance->KeepTimesCurrent();
      now = session.Clock().Now().ToStored();
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!r->empty()) return Refuse(res, *r);
    // The visits rule sees the jump before the answer: a restart, or the new day's work.
    if (!RunBetweenFrames(sh, [&sh] { sh.visits->Step(); }))
      return Refuse(res, "the app did not answer", 503);
    if (sh.notifications) sh.notifications->Poke();
    Reply(res, 200, json{{"ok", true}, {"now", now}});
  });

  server.Get("/api/notifications", [&](const httplib::Request&, httplib::Response& res) {
    // Shared: a late answer must not write into this handler's frame.
    auto answer = std::make_shared<json>(json{{"notifications", json::array()}});
    auto r = RunOnMain(sh, [&session, &sh, answer] {
      (*answer)["notifications"] = NotificationList(session);
      // What arrives after this is delivered while a page looks: the page shows it as a banner.
      if (auto since = sh.visits->SeenSince()) (*answer)["seenSince"] = since->ToStored();
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    Reply(res, 200, *answer);
  });

  server.Post("/api/notifications/open", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    if (!j->contains("id") || !(*j)["id"].is_number_integer())
      return Refuse(res, "'id' must be a number");
    const int64_t id = (*j)["id"].get<int64_t>();
    std::string err;
    auto r = RunBetweenFrames(sh, [&session, id, &err] {
      // A notification that cannot open the app leaves the running app as it is.
      err = PrepareOpenFromNotification(session, id);
      if (!err.empty()) return;
      session.Quit();
      session.Launch();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!err.empty()) return Refuse(res, err);
    Reply(res, 200, json{{"ok", true}});
  });
}

// A handler that throws, and the answers the HTTP library makes itself.
void ErrorReplies(httplib::Server& server, Session&, Shared&, bool) {
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Refuse(res, "the request could not be handled", 500);
      });
  // Every error answer is JSON, also those the HTTP library makes itself (too large, a URI
  // too long, a request it cannot read).
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 404:
        return Refuse(res, "no such request", 404);
      case 413:
        return Refuse(res, "the request body is too large", 413);
      case 414:
        return Refuse(res, "the request address is too long", 414);
      case 400:
        return Refuse(res, "the request could not be read", 400);
      default:
        return Refuse(res, fmt::format("the request failed ({})", res.status), res.status);
    }
  });
}

// Every endpoint of the web UI, one group a row.
void Routes(httplib::Server& server, Session& session, Shared& sh, bool virtualClock) {
  using Group = void (*)(httplib::Server&, Session&, Shared&, bool);
  constexpr Group kGroups[] = {&SceneRoute, &InputRoute, &AppRoutes, &PanelRoutes, &ErrorReplies};
  for (Group add : kGroups) add(server, session, sh, virtualClock);
}

// Takes the scene's snapshot after a frame; wakes the waiting requests when it changed.
void Publish(Session& session, Shared& sh) {
  // Only the nodes that changed are looked at again; the whole text is put together only
  // when a page asks for it (WholeScene).
  const auto& changes = sh.tracker.Update(session.Scene());
  const bool drawn = !changes.Empty();
  size_t sounds = 0;
  session.Sound().Since(SIZE_MAX, &sounds);
  bool wake = false;
  {
    std::lock_guard lock(sh.mu);
    if (drawn || sounds != sh.soundCount || session.FailureCount() != sh.failures) {
      sh.soundCount = sounds;
      sh.failures = session.FailureCount();
      sh.failure = session.LastFailure();
      ++sh.version;
      if (drawn) sh.drawnChanged = sh.version;
      sh.history.Add(sh.version, std::nullopt, changes);
      wake = true;
    }
    ++sh.frames;
    sh.loop = &session.Loop();
    wake = wake || std::exchange(sh.feedWantsScene, false);
    sh.cv.notify_all();
  }
  if (wake) sh.feed->Wake();
}

// The delivered notifications' list changed: a version of its own tells the pages.
void PublishNotifications(Shared& sh, uint64_t mark) {
  {
    std::lock_guard lock(sh.mu);
    if (mark == sh.notificationsMark) return;
    sh.notificationsMark = mark;
    ++sh.version;
    sh.history.Add(sh.version, std::nullopt, engine::SceneTracker::Changes{});
    sh.cv.notify_all();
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
  Shared sh;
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
  Routes(server, session, sh, session.Virtual() != nullptr);
  EventsRoute(server, sh, feed, guard);
  InstallBackupRoutes(
      server, session,
      BackupRoutesHooks{
          [&sh](std::function<std::string()> fn) { return RunOnMain(sh, std::move(fn)); },
          [&sh, &session](std::function<std::string()> swap) -> std::optional<std::string> {
            std::string error;
            auto r = RunBetweenFrames(sh, [&] {
              {
                std::lock_guard lock(sh.mu);
                ++sh.launch;
              }
              session.Quit();
              error = swap();
              session.Launch();
            });
            if (r && r->empty()) return error;
            return r;
          }});
  // One pre-routing step per server: the transfer handlers run the guard's checks in theirs.
  InstallGuard(server, guard);
  InstallTransferHandlers(server, [&guard](const httplib::Request& req, httplib::Response& res) {
    return guard.Check(req, res);
  });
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
    std::function<void()> between;
    std::promise<std::string>* done = nullptr;
    {
      std::lock_guard lock(sh.mu);
      between = std::exchange(sh.betweenFrames, nullptr);
      done = std::exchange(sh.betweenDone, nullptr);
    }
    if (between) {
      std::string err;
      {
        std::lock_guard lock(sh.mu);
        sh.loop = nullptr;  // nothing is posted to a loop that is going away
        // What was posted to it for the feed may never run: asked again on the new loop.
        sh.feedWantsScene = sh.feedWantsScene || std::exchange(sh.feedSceneAsked, false);
      }
      try {
        between();
      } catch (const std::exception& e) {
        err = e.what();
      }
      if (done) done->set_value(err);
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
  {
    std::lock_guard lock(sh.mu);
    sh.stopping = true;
    sh.loop = nullptr;
    sh.cv.notify_all();
  }
  feed.Stop();
  server.stop();
  http.join();
  server.Close();
  session.Quit();
  fmt::print("Kinwell stopped.\n");
  return 0;
}

}  // namespace kinwell::app
