/*
 * Checks device pairing at two levels. The first tests drive a Pairing object directly on a
 * hand-moved clock: a secret from NewSecret is traded through Redeem for a session token, which
 * Valid then accepts until the devices file is forgotten. Two short tests cover reading the
 * session cookie and drawing the QR code. The last test starts the real server and walks the same
 * path over HTTP, with loopback addresses as separate peers. Its steps build on each other, since
 * the printed secret works for one pairing.
 */
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/pairing.h"
#include "app/qr_code.h"
#include "served_app.h"

using kinwell::app::Pairing;
using kinwell::test::ServedApp;
using kinwell::test::TempDir;
using json = nlohmann::json;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// The function from Fn() holds a pointer to this object, so a FakeTime must outlive the Pairing
// that uses it and stay where it is. Time stands still until a test adds to `now`.
struct FakeTime {
  Pairing::Clock::time_point now{};
  Pairing::NowFn Fn() {
    return [this] { return now; };
  }
};
}  // namespace

TEST(Pairing, SecretWorksOnceWithinTenMinutesAndSessionsAreStoredHashed) {
  TempDir dir;
  FakeTime t;
  const std::string file = Pairing::DevicesFile(dir.Sub(""));
  Pairing p(file, t.Fn());
  std::string token;
  // An empty secret must not match the state in which no secret exists.
  EXPECT_EQ(p.Redeem("10.0.0.5", "", &token), Pairing::Result::Invalid) << "no secret made yet";

  const std::string secret = p.NewSecret();
  // One second inside the limit. With the full ten minutes further down, this pins the edge: 9:59
  // is accepted, 10:00 is already too late.
  t.now += minutes(9) + seconds(59);
  ASSERT_EQ(p.Redeem("10.0.0.5", secret, &token), Pairing::Result::Paired);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(p.Valid(token));
  EXPECT_EQ(p.Redeem("10.0.0.6", secret, &token), Pairing::Result::Invalid) << "a used secret";

  const std::string late = p.NewSecret();
  t.now += minutes(10);
  std::string other;
  EXPECT_EQ(p.Redeem("10.0.0.5", late, &other), Pairing::Result::Invalid) << "an expired secret";

  // A newer secret replaces the one before it.
  const std::string first = p.NewSecret(), second = p.NewSecret();
  EXPECT_NE(first, second);
  // The replaced secret is tried first, which also shows that a failed attempt does not use up the
  // current one.
  EXPECT_EQ(p.Redeem("10.0.0.5", first, &other), Pairing::Result::Invalid);
  EXPECT_EQ(p.Redeem("10.0.0.5", second, &other), Pairing::Result::Paired);
  EXPECT_NE(other, token);

  const std::string stored = kinwell::test::ReadFile(file);
  EXPECT_EQ(stored.find(token), std::string::npos) << "the session itself is never stored";
  // The file holds the SHA-256 of the token in hex, so a presented token can be checked by hashing
  // it again.
  EXPECT_NE(stored.find(kinwell::app::Sha256Hex(token)), std::string::npos);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  for (const char* bad :
       {"", "x", "0000000000000000000000000000000000000000000000000000000000000000"})
    EXPECT_FALSE(p.Valid(bad)) << bad;

  // Two, because `token` and `other` were paired and the refused attempts stored nothing. Forget
  // is given just the file, yet the Pairing object already in use must refuse both tokens straight
  // afterwards.
  EXPECT_EQ(Pairing::Forget(file), 2);
  EXPECT_FALSE(p.Valid(token));
  EXPECT_FALSE(p.Valid(other));
  EXPECT_EQ(Pairing::Forget(file), 0);
}

TEST(Pairing, FailedAttemptsOfAPeerAreLimitedForAMinute) {
  TempDir dir;
  FakeTime t;
  Pairing p(Pairing::DevicesFile(dir.Sub("")), t.Fn());
  const std::string secret = p.NewSecret();
  std::string token;
  for (int i = 0; i < Pairing::kMaxFailures; ++i)
    EXPECT_EQ(p.Redeem("10.0.0.9", "guess" + std::to_string(i), &token), Pairing::Result::Invalid);
  // Even the right secret waits: a guesser learns nothing from the answer.
  EXPECT_EQ(p.Redeem("10.0.0.9", secret, &token), Pairing::Result::Limited);
  // Failures are counted per peer address, so one peer's guesses do not lock out another.
  EXPECT_EQ(p.Redeem("10.0.0.10", "wrong", &token), Pairing::Result::Invalid) << "another peer";
  t.now += seconds(59);
  EXPECT_EQ(p.Redeem("10.0.0.9", secret, &token), Pairing::Result::Limited);
  // A minute after its first failures the peer may try again.
  t.now += seconds(1);
  // The attempts refused as Limited, at 0 and 59 seconds, neither prolonged the wait nor spent the
  // secret.
  EXPECT_EQ(p.Redeem("10.0.0.9", secret, &token), Pairing::Result::Paired);
}

TEST(Pairing, CookieTokenIsReadFromAnyPlaceInTheHeader) {
  // The cookie's name must match as a whole: an extra letter before or after it gives an empty
  // token, while the space after a semicolon is optional.
  struct Case {
    const char* header;
    const char* token;
  } cases[] = {{"kinwell_session=abc", "abc"},
               {"a=1; kinwell_session=abc; b=2", "abc"},
               {"a=1;kinwell_session=abc", "abc"},
               {"xkinwell_session=abc", ""},
               {"", ""},
               {"kinwell_sessionx=abc", ""}};
  for (const auto& c : cases) EXPECT_EQ(Pairing::CookieToken(c.header), c.token) << c.header;
  const std::string set = Pairing::SetCookie("abc");
  for (const char* attr : {"HttpOnly", "SameSite=Strict", "Path=/"})
    EXPECT_NE(set.find(attr), std::string::npos) << attr;
}

TEST(Pairing, QrCodesAreDrawnForAPairingAddress) {
  const std::string url = "http://192.168.1.20:8080/pair?code=0123456789abcdef0123456789abcdef";
  const std::string text = kinwell::app::QrTerminal(url);
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 15);
  EXPECT_NE(kinwell::app::QrSvg(url).find("<svg"), std::string::npos);
}

// `--lan` on a loopback alias; peers other than 127.0.0.1 stand for the phone and others.
TEST(Pairing, OnTheNetworkOnlyAPairedDeviceReachesTheApp) {
  ServedApp app({"--lan", "--host", "127.0.0.2", "--local-peers", "127.0.0.1", "--clock-start",
                 "2025-01-06 09:00:00"},
                "127.0.0.2");
  ASSERT_TRUE(app.Running()) << app.Output();
  std::smatch m;
  // The server prints the pairing address with its secret. The group captures from "/pair" on,
  // because the clients already know host and port.
  ASSERT_TRUE(std::regex_search(app.Output(), m,
                                std::regex("http://127\\.0\\.0\\.2:\\d+(/pair\\?code=[0-9a-f]+)")))
      << app.Output();
  const std::string pairPath = m[1];
  auto local = app.Client("127.0.0.1");
  auto stranger = app.Client("127.0.0.3");
  auto phone = app.Client("127.0.0.4");
  // Asked from the local peer, which needs no session, so the clock can be read before anything is
  // paired.
  auto now = [&] { return json::parse(local.Get("/api/info")->body)["now"].get<std::string>(); };
  const std::string before = now();

  for (const char* path : {"/", "/index.html", "/api/info", "/api/scene"}) {
    auto r = stranger.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 401) << path;
    EXPECT_EQ(r->body.find("<html"), std::string::npos) << path;
  }
  auto change = stranger.Post("/api/clock", R"({"days":1})", "application/json");
  ASSERT_TRUE(change);
  EXPECT_EQ(change->status, 401);
  // The right cookie name and a token of the right length, but one that no pairing issued.
  auto forged = stranger.Get("/api/info", {{"Cookie", "kinwell_session=" + std::string(64, 'a')}});
  EXPECT_EQ(forged->status, 401);
  auto guess = stranger.Get("/pair?code=0123");
  EXPECT_EQ(guess->status, 401);
  // The stranger's clock request was not merely answered with 401: the app's time did not move.
  EXPECT_EQ(now(), before);
  // A phone's browser opening the app is told how to pair, in a page; the page's own
  // requests keep JSON.
  const httplib::Headers browser = {{"Accept", "text/html,application/xhtml+xml,*/*;q=0.8"}};
  auto help = stranger.Get("/", browser);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->status, 401);
  EXPECT_EQ(help->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(help->body.find("Pair this phone with Kinwell"), std::string::npos) << help->body;
  EXPECT_NE(help->body.find("not paired"), std::string::npos);
  EXPECT_EQ(help->body.find("id=\"stage\""), std::string::npos) << "nothing of the app";
  // The Accept header alone does not bring the help page; under /api/ the same browser headers
  // still get JSON.
  auto apiFromBrowser = stranger.Get("/api/info", browser);
  EXPECT_EQ(apiFromBrowser->get_header_value("Content-Type"), "application/json");

  auto paired = phone.Get(pairPath);
  ASSERT_TRUE(paired);
  ASSERT_EQ(paired->status, 303);
  EXPECT_EQ(paired->get_header_value("Location"), "/");
  const std::string cookie = paired->get_header_value("Set-Cookie");
  for (const char* attr : {"HttpOnly", "SameSite=Strict"})
    EXPECT_NE(cookie.find(attr), std::string::npos);
  // Keeps the name=value part and drops the attributes, as a browser does when it sends a cookie
  // back: "kinwell_session=ab; Path=/" becomes "kinwell_session=ab".
  const std::string session = cookie.substr(0, cookie.find(';'));
  const httplib::Headers withSession = {{"Cookie", session}};
  EXPECT_EQ(phone.Get("/", withSession)->status, 200);
  // The same request that the stranger was refused, now with a session.
  auto moved = phone.Post("/api/clock", withSession, R"({"days":1})", "application/json");
  EXPECT_EQ(moved->status, 200) << moved->body;
  EXPECT_NE(now(), before);
  EXPECT_EQ(stranger.Get(pairPath)->status, 401) << "the secret is used up";
  auto usedPage = stranger.Get(pairPath, browser);
  EXPECT_EQ(usedPage->status, 401);
  EXPECT_NE(usedPage->body.find("expired or was used"), std::string::npos) << usedPage->body;
  // The paired phone opening its used link again gets the app.
  httplib::Headers sessionPage = browser;
  sessionPage.emplace("Cookie", session);
  // A valid session counts before the spent secret does; without the cookie this link gave the
  // stranger a 401.
  auto reopened = phone.Get(pairPath, sessionPage);
  EXPECT_EQ(reopened->status, 303);
  EXPECT_EQ(reopened->get_header_value("Location"), "/");
  // 403 and not 401: the phone is known, but pairing others is not open to it.
  EXPECT_EQ(phone.Post("/api/pairing", withSession, "{}", "application/json")->status, 403)
      << "new devices are paired from the computer";
  auto fresh = local.Post("/api/pairing", "{}", "application/json");
  ASSERT_EQ(fresh->status, 200);
  EXPECT_NE(json::parse(fresh->body)["svg"].get<std::string>().find("<svg"), std::string::npos);

  // `--forget-devices` revokes the session of the running server too.
  const std::string forget = std::string(KINWELL_BINARY) + " serve --forget-devices --data " +
                             app.DataDir() + " > /dev/null";
  // A second process changes the data directory while the server runs, so the server has to notice
  // this without a restart.
  ASSERT_EQ(std::system(forget.c_str()), 0);
  EXPECT_EQ(phone.Get("/api/info", withSession)->status, 401);
  // Cuts off the cookie's name, since the search has to be for the bare token; with the name in
  // front it could miss a stored one.
  EXPECT_EQ(kinwell::test::ReadFile(Pairing::DevicesFile(app.DataDir()))
                .find(session.substr(session.find('=') + 1)),
            std::string::npos);
}
