// The web UI's routes: each checks what the page sent and hands the work to the main thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/backup_web.h"
#include "app/http_transfer.h"
#include "app/scene_diff.h"
#include "app/serve_state.h"
#include "app/web_api.h"
#include "core/AppManager.h"
#include "engine/input.h"
#include "engine/snapshot.h"
#include "engine/text.h"

namespace kinwell::app {
namespace {
using json = nlohmann::json;

// Waiting scene requests are held to a few, so that they cannot take every thread of the
// server's pool; pages follow the scene over the page feed, which holds none.
constexpr int kMaxWaitingScenes = 8;
constexpr auto kSceneWait = std::chrono::seconds(20);
// A paired device's stream ends after this, so that its next one passes the pairing check
// again (a forgotten device is refused then).
constexpr auto kRemoteStreamLife = std::chrono::seconds(30);

const char* const kBadPageId = "'page' must be a page id (1 to 64 letters, digits, - or _)";
// The scene version a page holds (`after`): the answer then brings what the input changed,
// so that it is redrawn without waiting for the scene feed.
const char* const kBadHeld = "'after' must be a scene version";

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(engine::DumpJson(body), "application/json");
}
void Refuse(httplib::Response& res, const std::string& why, int status = 400) {
  Reply(res, status, json{{"error", why}});
}

std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Refuse(res, "the body must be a JSON object");
    return std::nullopt;
  }
  return j;
}

// A body that may be left out: none reads as {}.
std::optional<json> BodyOrEmpty(const httplib::Request& req, httplib::Response& res) {
  return req.body.empty() ? std::optional<json>(json::object()) : Body(req, res);
}

// An optional whole-number field: absent leaves `out` empty; one of another kind is refused
// with `why`. False when refused.
bool OptionalId(const json& j, const char* key, const char* why, httplib::Response& res,
                std::optional<uint64_t>& out) {
  if (!j.contains(key)) return true;
  if (!j[key].is_number_unsigned()) {
    Refuse(res, why);
    return false;
  }
  out = j[key].get<uint64_t>();
  return true;
}

// A view's shape, width over height, refused when it is no number or out of range. False
// when refused.
bool Aspect(const json& j, httplib::Response& res, double& out) {
  if (!j.contains("aspect") || !j["aspect"].is_number()) {
    Refuse(res, "'aspect' must be a number");
    return false;
  }
  out = j["aspect"].get<double>();
  if (!(out > 0.1 && out < 10)) {
    Refuse(res, "'aspect' is out of range");
    return false;
  }
  return true;
}

engine::Result<engine::UserInput> ParseInput(const json& j) {
  static const std::map<std::string, engine::InputKind> kinds = {
      {"tap", engine::InputKind::Tap},     {"type", engine::InputKind::Type},
      {"slide", engine::InputKind::Slide}, {"toggle", engine::InputKind::Toggle},
      {"drag", engine::InputKind::Drag},   {"scroll", engine::InputKind::Scroll}};
  if (!j.contains("kind") || !j["kind"].is_string() || !kinds.count(j["kind"].get<std::string>())) {
    return engine::Fail("'kind' must be tap, type, slide, toggle, drag or scroll");
  }
  engine::UserInput in(kinds.at(j["kind"].get<std::string>()));
  switch (in.kind) {
    case engine::InputKind::Type:
      if (!j.contains("text") || !j["text"].is_string() ||
          j["text"].get_ref<const std::string&>().size() > 10000) {
        return engine::Fail("'text' must be a text");
      }
      in.text = j["text"].get<std::string>();
      break;
    case engine::InputKind::Slide:
    case engine::InputKind::Drag:
    case engine::InputKind::Scroll:
      if (!j.contains("value") || !j["value"].is_number() ||
          !std::isfinite(j["value"].get<double>())) {
        return engine::Fail("'value' must be a number");
      }
      in.value = j["value"].get<double>();
      break;
    case engine::InputKind::Toggle:
      if (!j.contains("on") || !j["on"].is_boolean()) {
        return engine::Fail("'on' must be true or false");
      }
      in.on = j["on"].get<bool>();
      break;
    case engine::InputKind::Tap:
      break;
  }
  return in;
}

// The page's view of the app: the scene as it changes.
void SceneRoute(httplib::Server& server, Session& session, ServeState& sh, bool /*virtualClock*/) {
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
      std::unique_lock lock(sh.main.mu);
      // Past the limit a request is answered at once with what there is, marked busy so
      // that the page waits a moment before it asks again.
      busy = sh.waitingScenes >= kMaxWaitingScenes;
      if (!busy) {
        ++sh.waitingScenes;
        sh.main.cv.wait_for(lock, kSceneWait,
                            [&] { return sh.main.Version() > after || sh.main.Stopping(); });
        --sh.waitingScenes;
      }
      version = sh.main.Version();
      failures = sh.failures;
      failure = sh.failure;
      notifications = sh.notificationsMark;
      if (req.has_param("diff") && after > 0) history = sh.main.HistorySince(after);
    }
    // A page that holds `after` gets only what changed since (nothing, when nothing did),
    // worked out off the lock; a version no longer held gets the whole scene.
    std::optional<json> diff = history ? history->DiffFrom(after) : std::nullopt;
    if (!diff) {
      scene = sh.main.WholeScene(version);
      std::lock_guard lock(sh.main.mu);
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
void EventsRoute(httplib::Server& server, ServeState& sh, PageFeed& feed, const WebGuard& guard) {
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
// on and runs it as an action (`session.Act`, its outcome kept); it refuses when there was
// nothing to act on, or when the input was refused (a refusal of a kind other than 0: no
// person could make it now). A store another program holds is waited for here, off the
// frame; the action runs once the lock is gone, or is refused with nothing changed. The
// answer carries what `more` adds and, for a page that holds version `held`, the diff since.
using OnMain = std::function<engine::Result<>(Session::Outcome& outcome)>;
void ActAndAnswer(Session& session, ServeState& sh, httplib::Response& res,
                  std::optional<uint64_t> held, OnMain onMain,
                  std::function<void(json&)> more = nullptr) {
  uint64_t version = 0;
  std::optional<std::string> r;
  // Shared: a late answer must not write into this handler's frame.
  auto outcome = std::make_shared<Session::Outcome>();
  auto found = std::make_shared<engine::Result<>>();
  const bool ran = RetryWhileLocked(session.Prefs(), Session::kLockWait, [&] {
    outcome = std::make_shared<Session::Outcome>();
    found = std::make_shared<engine::Result<>>();
    r = sh.main.RunOnMain(
        [onMain, outcome, found] {
          *found = onMain(*outcome);
          return std::string();
        },
        &version, true);
    return !r || outcome->ran;
  });
  if (!r) return Refuse(res, "the app did not answer", 503);
  if (!ran) {
    session.Logger().Error("an input was not run: the store stayed locked");
    return Refuse(res, outcome->message, 503);
  }
  if (!outcome->ok) return Refuse(res, outcome->message, 500);
  // What onMain threw, as a refusal of the request.
  if (!r->empty()) return Refuse(res, *r, 400);
  if (!*found) {
    if (found->failure().kind == 0) return Refuse(res, found->error(), 400);
    // A node no person could touch now (covered, off screen, held while something moves) is
    // an ordinary answer, not an error: the page shows the refusal where the tap landed.
    return Reply(res, 200, json{{"ok", false}, {"version", version}, {"refused", found->error()}});
  }
  json answer{{"ok", true}, {"version", version}};
  if (more) more(answer);
  // The diff the feed would send a page at `held` (the input's frame is drawn by now); a
  // version no longer held gets none, and the feed brings the whole scene.
  if (held) {
    std::optional<SceneHistory> history;
    {
      std::lock_guard lock(sh.main.mu);
      history = sh.main.HistorySince(*held);
    }
    if (auto diff = history->DiffFrom(*held)) {
      answer["version"] = (*diff)["version"];
      answer["diff"] = std::move(*diff);
    }
  }
  Reply(res, 200, answer);
}

// The user's input on a node of the scene.
void InputRoute(httplib::Server& server, Session& session, ServeState& sh, bool /*virtualClock*/) {
  server.Post("/api/input", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    if (!j->contains("node") || !(*j)["node"].is_number_unsigned())
      return Refuse(res, "'node' must be a node id");
    auto in = ParseInput(*j);
    if (!in) return Refuse(res, in.error());
    const uint64_t id = (*j)["node"].get<uint64_t>();
    // The backdrop a tap landed on when the page passes it to its dialog's close button: a
    // backdrop still fading in (or out) holds the tap, so a second tap on an opener does not
    // close what it has just opened.
    std::optional<uint64_t> via;
    if (!OptionalId(*j, "via", "'via' must be a node id", res, via)) return;
    // The scene version the page holds: the answer then brings what the input changed, so
    // that a tap is redrawn without waiting for the scene feed.
    std::optional<uint64_t> held;
    if (!OptionalId(*j, "after", kBadHeld, res, held)) return;
    ActAndAnswer(session, sh, res, held,
                 [&session, id, via = via.value_or(0),
                  input = *in](Session::Outcome& outcome) -> engine::Result<> {
                   auto* scene = session.Scene();
                   if (!scene) return engine::Fail("the app is not running");
                   engine::GameObject* node = scene->FindById(id);
                   if (!node) return engine::Fail(fmt::format("no node {}", id));
                   if (const engine::GameObject* backdrop = via ? scene->FindById(via) : nullptr)
                     if (const engine::GameObject* holder = engine::InputGate::HeldBy(*backdrop))
                       return engine::Fail(
                           fmt::format("'{}' waits while '{}' moves", backdrop->name, holder->name),
                           engine::kForAMoment);
                   engine::Result<> applied;
                   outcome = session.Act(
                       fmt::format("{} {}", engine::InputKindName(input.kind), node->name),
                       [&] { applied = engine::ApplyInput(*node, input); }, true);
                   return applied;
                 });
  });

  // The browser's Back: {"top": ID} names the sheet the page draws on top. The answer says
  // what came of it: "closed" (something on top was closed), "again" (the screen moves and
  // takes no tap yet: the page asks again), or neither: on the main screen there is nothing
  // to close, and the page leaves.
  server.Post("/api/back", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = BodyOrEmpty(req, res);
    if (!j) return;
    std::optional<uint64_t> top, held;
    if (!OptionalId(*j, "top", "'top' must be a node id", res, top)) return;
    if (!OptionalId(*j, "after", kBadHeld, res, held)) return;
    auto back = std::make_shared<BackResult>();
    ActAndAnswer(
        session, sh, res, held,
        [&session, top, back](Session::Outcome& outcome) -> engine::Result<> {
          auto* scene = session.Scene();
          if (!scene) return engine::Fail("the app is not running");
          outcome = session.Act(
              "back", [&] { *back = GoBack(*scene, top); }, true);
          // A close control refused for another reason than the moving screen is a fault of
          // the layout: said, and the page stays.
          if (!back->refused.empty() && !back->unreachable) return engine::Fail(back->refused);
          return {};
        },
        [back](json& answer) {
          answer["closed"] = back->closed;
          answer["again"] = !back->closed && !back->refused.empty();
        });
  });
}

// The answer to what may have restarted the app between frames (`r`: what RunBetweenFrames
// gave): whether it did, and the launch the app is at now.
void AnswerLaunch(httplib::Response& res, ServeState& sh, const std::optional<std::string>& r,
                  bool restarted) {
  if (!r) return Refuse(res, "the app did not answer", 503);
  if (!r->empty()) return Refuse(res, *r, 500);
  std::lock_guard lock(sh.main.mu);
  Reply(res, 200, json{{"ok", true}, {"restarted", restarted}, {"launch", sh.launch}});
}

// The app as a whole: restarting it, a new view joining, what the page shows beside it.
void AppRoutes(httplib::Server& server, Session& session, ServeState& sh, bool virtualClock) {
  // {"launch": N} (the launch the asking view shows) makes a second click a no-op;
  // {"aspect": A} (that view's shape) is what the relaunched screens classify.
  server.Post("/api/restart", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = BodyOrEmpty(req, res);
    if (!j) return;
    std::optional<uint64_t> seen;
    if (!OptionalId(*j, "launch", "'launch' must be a launch number", res, seen)) return;
    std::optional<double> aspect;
    if (j->contains("aspect") && !Aspect(*j, res, aspect.emplace())) return;
    bool restarted = false;
    auto r = sh.main.RunBetweenFrames([&] {
      {
        std::lock_guard lock(sh.main.mu);
        if (seen && *seen != sh.launch) return;  // that launch was already restarted
      }
      if (aspect) session.Runtime().viewAspect = *aspect;
      RestartApp(session, sh);
      restarted = true;
    });
    AnswerLaunch(res, sh, r, restarted);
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
    auto r = sh.main.RunBetweenFrames([&] {
      if (visible) restarted = sh.visits->Show(page);
      else sh.visits->Hide(page);
    });
    AnswerLaunch(res, sh, r, restarted);
  });

  // A new view (a second tab, another window shape) joins the running app as it is: the
  // screens keep the shape they were made for until the user restarts the app.
  server.Post("/api/view", [&](const httplib::Request& req, httplib::Response& res) {
    auto j = Body(req, res);
    if (!j) return;
    double aspect = 0;
    if (!Aspect(*j, res, aspect)) return;
    // Shared: a late answer must not write into this handler's frame.
    auto shown = std::make_shared<double>(0);
    auto r = sh.main.RunOnMain([&session, shown] {
      *shown = session.Runtime().viewAspect;
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    std::lock_guard lock(sh.main.mu);
    Reply(res, 200,
          json{{"ok", true}, {"relaunched", false}, {"aspect", *shown}, {"launch", sh.launch}});
  });

  server.Get("/api/info", [&, virtualClock](const httplib::Request&, httplib::Response& res) {
    json info{{"virtualClock", virtualClock}, {"notificationsOpen", true}};
    auto r = sh.main.RunOnMain([&session, &info] {
      info["now"] = session.Clock().Now().ToStored();
      info["aspect"] = session.Runtime().viewAspect;
      return std::string();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    {
      std::lock_guard lock(sh.main.mu);
      info["launch"] = sh.launch;
    }
    Reply(res, 200, info);
  });
}

// The side panel: moving the virtual clock, the delivered notifications, opening from one.
void PanelRoutes(httplib::Server& server, Session& session, ServeState& sh, bool virtualClock) {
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
    auto r = sh.main.RunOnMain([&session, &sh, hours, &now] {
      if (auto step = engine::CheckClockStep(session.Clock().Now(), hours * 3600); !step)
        return step.error();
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
    if (!sh.main.RunBetweenFrames([&sh] { sh.visits->Step(); }))
      return Refuse(res, "the app did not answer", 503);
    if (sh.notifications) sh.notifications->Poke();
    Reply(res, 200, json{{"ok", true}, {"now", now}});
  });

  server.Get("/api/notifications", [&](const httplib::Request&, httplib::Response& res) {
    // Shared: a late answer must not write into this handler's frame.
    auto answer = std::make_shared<json>(json{{"notifications", json::array()}});
    auto r = sh.main.RunOnMain([&session, &sh, answer] {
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
    engine::Result<> prepared;
    auto r = sh.main.RunBetweenFrames([&session, id, &prepared] {
      // A notification that cannot open the app leaves the running app as it is.
      prepared = PrepareOpenFromNotification(session, id);
      if (!prepared) return;
      session.Quit();
      session.Launch();
    });
    if (!r) return Refuse(res, "the app did not answer", 503);
    if (!prepared) return Refuse(res, prepared.error());
    Reply(res, 200, json{{"ok", true}});
  });
}

// A handler that throws, and the answers the HTTP library makes itself.
void ErrorReplies(httplib::Server& server, Session&, ServeState&, bool) {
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
void Routes(httplib::Server& server, Session& session, ServeState& sh, bool virtualClock) {
  using Group = void (*)(httplib::Server&, Session&, ServeState&, bool);
  constexpr Group kGroups[] = {&SceneRoute, &InputRoute, &AppRoutes, &PanelRoutes, &ErrorReplies};
  for (Group add : kGroups) add(server, session, sh, virtualClock);
}

}  // namespace

void RestartApp(Session& session, ServeState& sh) {
  {
    std::lock_guard lock(sh.main.mu);
    sh.main.DropLoop();  // nothing is posted to a loop that is going away
    ++sh.launch;
  }
  session.Quit();
  session.Launch();
}

// What the feed sends a page that holds `held`: the diff from its version, else the whole
// scene, with the sound cues it has not played and the failures; on the feed's thread.
PageFeed::Update FeedUpdate(Session& session, ServeState& sh, const PageFeed::Held& held) {
  PageFeed::Update u;
  std::optional<SceneHistory> history;
  {
    std::lock_guard lock(sh.main.mu);
    if (held.version == sh.main.Version()) return u;
    // A version above the latest is another run's: it gets the whole scene.
    if (!held.whole && held.version > 0 && held.version < sh.main.Version())
      history = sh.main.HistorySince(held.version);
  }
  std::optional<json> diff = history ? history->DiffFrom(held.version) : std::nullopt;
  std::string scene;
  json meta;
  {
    std::lock_guard lock(sh.main.mu);
    if (!diff) {
      auto whole = sh.main.FeedScene(u.version);
      if (!whole) {
        u.state = PageFeed::Update::Later;
        return u;
      }
      scene = std::move(*whole);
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

void InstallRoutes(GatedServer& server, Session& session, ServeState& sh, PageFeed& feed,
                   WebGuard& guard) {
  Routes(server, session, sh, session.Virtual() != nullptr);
  EventsRoute(server, sh, feed, guard);
  InstallBackupRoutes(
      server, session,
      BackupRoutesHooks{
          [&sh](std::function<std::string()> fn) { return sh.main.RunOnMain(std::move(fn)); },
          [&sh,
           &session](std::function<engine::Result<>()> swap) -> std::optional<engine::Result<>> {
            engine::Result<> swapped;
            auto r = sh.main.RunBetweenFrames([&] {
              {
                std::lock_guard lock(sh.main.mu);
                ++sh.launch;
              }
              session.Quit();
              swapped = swap();
              session.Launch();
            });
            if (!r) return std::nullopt;
            if (!r->empty()) return engine::Fail(*r);  // what the swap threw
            return swapped;
          }});
  // One pre-routing step per server: the transfer handlers run the guard's checks in theirs.
  InstallGuard(server, guard);
  InstallTransferHandlers(server, [&guard](const httplib::Request& req, httplib::Response& res) {
    return guard.Check(req, res);
  });
}

}  // namespace kinwell::app
