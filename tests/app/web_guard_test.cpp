/*
 * Tests the guard twice over: by direct calls with Host and Origin strings, and through a served
 * app that must answer refusals with the right status and stay unchanged. The virtual clock is the
 * witness there: a POST to /api/clock that gets through moves the date shown by /api/info. The
 * last test looks only at the protective headers, on successes and refusals alike.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/web_guard.h"
#include "served_app.h"

using kinwell::app::GuardOptions;
using kinwell::app::WebGuard;
using kinwell::test::ServedApp;
using json = nlohmann::json;

TEST(WebGuard, HostsAndOriginsOfTheServersOwnAddressOnly) {
  const WebGuard guard(GuardOptions{"127.0.0.1", 8080});
  // The match has to cover the whole name and the port. A prefix match would accept
  // 127.0.0.1.evil.example, and one that ignored the port would accept 8081. Letter case of the
  // name does not matter.
  struct Case {
    const char* host;
    bool ok;
  } hosts[] = {{"127.0.0.1:8080", true},
               {"localhost:8080", true},
               {"LOCALHOST:8080", true},
               {"127.0.0.1:8081", false},
               {"127.0.0.1", false},
               {"evil.example:8080", false},
               {"127.0.0.1.evil.example:8080", false},
               {"", false},
               {"[::1]:8080", false},
               {"127.0.0.1:8080:8080", false}};
  for (const auto& c : hosts) EXPECT_EQ(guard.HostAllowed(c.host), c.ok) << c.host;
  // An origin is a scheme, host and port. A lone trailing slash is tolerated, a path is not, and
  // https on the same port is a different origin. Browsers send "null" for pages with an opaque
  // origin.
  struct Case2 {
    const char* origin;
    bool ok;
  } origins[] = {{"http://127.0.0.1:8080", true},     {"http://localhost:8080/", true},
                 {"https://127.0.0.1:8080", false},   {"null", false},
                 {"http://evil.example:8080", false}, {"http://127.0.0.1:8080/path", false},
                 {"http://127.0.0.1:80", false},      {"", false}};
  for (const auto& c : origins) EXPECT_EQ(guard.OriginAllowed(c.origin), c.ok) << c.origin;
  // Port 80 may be left out of the Host; an address of its own is not "localhost".
  const WebGuard on80(GuardOptions{"127.0.0.2", 80});
  EXPECT_TRUE(on80.HostAllowed("127.0.0.2"));
  EXPECT_TRUE(on80.HostAllowed("127.0.0.2:80"));
  EXPECT_FALSE(on80.HostAllowed("localhost"));
}

namespace {
// Returns a plain text on failure instead of parsing a missing body, so a comparison in a test
// fails with a readable value.
std::string Now(httplib::Client& c) {
  auto r = c.Get("/api/info");
  if (!r || r->status != 200) return "no answer";
  return json::parse(r->body)["now"].get<std::string>();
}
}  // namespace

// Each refused request would move the virtual clock a day if it got through.
TEST(WebGuard, ServerRefusesForeignHostsOriginsAndBadBodiesAndChangesNothing) {
  ServedApp app({"--clock-start", "2025-01-06 09:00:00"});
  ASSERT_TRUE(app.Running()) << app.Output();
  auto c = app.Client();
  const std::string before = Now(c);
  ASSERT_EQ(before.substr(0, 10), "01/06/2025");
  const std::string own = "http://" + app.HostHeader();
  const std::string day = R"({"days":1})";
  // Each row has one reason to be refused. The first four send a valid body under a bad header,
  // the other three a good Origin with a bad body. The oversized one is still valid JSON asking
  // for one day, so it would move the clock if the limit did not hold.
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string body;
    int status;
  } cases[] = {
      {"a DNS-rebinding page", {{"Host", "evil.example:" + std::to_string(app.Port())}}, day, 403},
      {"another port's Host", {{"Host", "127.0.0.1:1"}}, day, 403},
      {"another site's page", {{"Origin", "http://evil.example"}}, day, 403},
      {"a sandboxed page", {{"Origin", "null"}}, day, 403},
      {"malformed JSON", {{"Origin", own}}, "{\"days\":", 400},
      {"JSON that is not an object", {{"Origin", own}}, "[1]", 400},
      {"a body over the limit",
       {{"Origin", own}},
       "{\"days\":1,\"pad\":\"" + std::string(70000, 'x') + "\"}",
       413},
  };
  for (const auto& k : cases) {
    auto r = c.Post("/api/clock", k.headers, k.body, "application/json");
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what;
    // With exceptions turned off, a body that is not JSON gives a discarded value, which is no
    // object, so the row fails with its name instead of ending the test.
    const json body = json::parse(r->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("error") &&
                !body["error"].get<std::string>().empty())
        << k.what << ": " << r->body;
  }
  auto page = c.Get("/", {{"Host", "evil.example:" + std::to_string(app.Port())}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403) << "the page itself is not served to a foreign name";
  EXPECT_EQ(Now(c), before);

  // The app's own page (and a tool that sends no Origin) still drive it.
  auto ok = c.Post("/api/clock", {{"Origin", own}}, day, "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
  // The same body that was refused four times now moves the date by one day, which shows that the
  // unchanged clock above was due to the refusals and not to a request without effect.
  EXPECT_EQ(Now(c).substr(0, 10), "01/07/2025");
  auto local = app.Client();
  auto viaName = local.Get("/api/info", {{"Host", "localhost:" + std::to_string(app.Port())}});
  ASSERT_TRUE(viaName);
  EXPECT_EQ(viaName->status, 200);
}

// No other site may frame the app or have a file taken for another type: every answer says
// so, the server's own refusals and the page for an unpaired phone included.
TEST(WebGuard, EveryAnswerForbidsFramingAndSniffing) {
  ServedApp app({"--lan", "--host", "127.0.0.2", "--local-peers", "127.0.0.1"}, "127.0.0.2");
  ASSERT_TRUE(app.Running()) << app.Output();
  auto local = app.Client("127.0.0.1");
  auto phone = app.Client("127.0.0.3");
  const httplib::Headers page = {{"Accept", "text/html"}};
  // The requests are sent while this array is built; the loop below only inspects the stored
  // answers. The last two checks pick rows 0 and 6 by index, so a new row belongs at the end.
  struct Case {
    const char* what;
    httplib::Result r;
    int status;
  } cases[] = {
      {"the page", local.Get("/"), 200},
      {"a script", local.Get("/main.js"), 200},
      {"an API answer", local.Get("/api/info"), 200},
      {"an unknown file", local.Get("/nothing.txt"), 404},
      {"a foreign Host", local.Get("/", {{"Host", "evil.example:" + std::to_string(app.Port())}}),
       403},
      {"an unpaired phone's request", phone.Get("/api/info"), 401},
      {"an unpaired phone's page", phone.Get("/", page), 401},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.r) << c.what;
    EXPECT_EQ(c.r->status, c.status) << c.what;
    EXPECT_EQ(c.r->get_header_value("X-Frame-Options"), "DENY") << c.what;
    EXPECT_EQ(c.r->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
    // Reading the header by name yields one value, so a second policy would slip past the checks
    // below unless the count is tested first.
    EXPECT_EQ(c.r->get_header_value_count("Content-Security-Policy"), 1u) << c.what;
    const std::string csp = c.r->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << c.what << ": " << csp;
    // Catches 'unsafe-inline' and 'unsafe-eval' alike, in whichever directive they stand.
    EXPECT_EQ(csp.find("unsafe"), std::string::npos) << c.what << ": " << csp;
  }
  // The app's page runs only its own files; the unpaired page nothing but its own style.
  EXPECT_NE(cases[0].r->get_header_value("Content-Security-Policy").find("default-src 'self'"),
            std::string::npos);
  EXPECT_NE(cases[6].r->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
}
