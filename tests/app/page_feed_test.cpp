// The page feed on socket pairs: what each page is sent, pages that come, go and come back,
// a page that stops reading, and the end of the feed.
#include "app/page_feed.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using kinwell::app::PageFeed;

namespace {

// The app's side: a version that moves, and every hook call in order.
struct Fake {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t version = 1;
  size_t padding = 0;              // bytes added to each update
  bool ready = true;               // false: updates are not made yet
  bool stepwise = false;           // each update brings a page one version on, not to the latest
  int madeCount = 0;               // updates made
  std::vector<std::string> hooks;  // "+id" / "-id"

  PageFeed::Update Make(const PageFeed::Held& held) {
    std::lock_guard lock(mu);
    PageFeed::Update u;
    if (held.version == version) return u;
    if (!ready) {
      u.state = PageFeed::Update::Later;
      return u;
    }
    ++madeCount;
    u.state = PageFeed::Update::Ready;
    u.version = stepwise ? held.version + 1 : version;
    u.soundNext = 0;
    u.data =
        nlohmann::json{
            {"from", held.version}, {"version", u.version}, {"pad", std::string(padding, 'x')}}
            .dump();
    return u;
  }
  PageFeed::Hooks Hooks() {
    auto note = [this](std::string what) {
      std::lock_guard lock(mu);
      hooks.push_back(std::move(what));
      cv.notify_all();
    };
    return {[note](const std::string& p) { note("+" + p); },
            [note](const std::string& p) { note("-" + p); }};
  }
  // Waits (10 s at most, as a guard against a hang) until the hooks have said `what`.
  std::vector<std::string> WaitForHooks(size_t count) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return hooks.size() >= count; });
    return hooks;
  }
};

struct Pair {
  int page = -1, feed = -1;  // the page's end, the end the feed takes
  Pair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    page = fds[0];
    feed = fds[1];
  }
  ~Pair() {
    if (page >= 0) close(page);
  }
  // The next event's JSON; null when the stream ended (or nothing came in 10 s).
  nlohmann::json Next() {
    for (;;) {
      if (auto end = buf.find("\n\n"); end != std::string::npos) {
        const std::string block = buf.substr(0, end);
        buf.erase(0, end + 2);
        if (block.rfind("data: ", 0) != 0) continue;
        return nlohmann::json::parse(block.substr(6));
      }
      pollfd p{page, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return nullptr;
      char chunk[65536];
      const ssize_t n = read(page, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buf.append(chunk, static_cast<size_t>(n));
    }
  }
  // The last event that has come by the time `version` has (the events passed on the way).
  nlohmann::json UpTo(uint64_t version, int* events) {
    for (;;) {
      nlohmann::json e = Next();
      if (e.is_null() || e["version"].get<uint64_t>() >= version) return e;
      ++*events;
    }
  }
  std::string buf;
};

void Bump(Fake& fake, PageFeed& feed) {
  {
    std::lock_guard lock(fake.mu);
    ++fake.version;
  }
  feed.Wake();
}

}  // namespace

TEST(PageFeed, EachPageIsBroughtFromWhatItHoldsAndPagesThatHoldTheSameShareOneUpdate) {
  Fake fake;
  PageFeed feed([&](const PageFeed::Held& h) { return fake.Make(h); }, fake.Hooks());
  // Three pages hold the latest version: they are sent nothing until it changes.
  std::vector<Pair> pages(3);
  for (size_t i = 0; i < pages.size(); ++i)
    ASSERT_TRUE(feed.Adopt(pages[i].feed, "p" + std::to_string(i), {1, 0, false}));
  EXPECT_EQ(fake.WaitForHooks(3), (std::vector<std::string>{"+p0", "+p1", "+p2"}));
  Bump(fake, feed);
  for (auto& p : pages) {
    auto e = p.Next();
    ASSERT_FALSE(e.is_null());
    EXPECT_EQ(e["from"], 1);
    EXPECT_EQ(e["version"], 2);
  }
  {
    std::lock_guard lock(fake.mu);
    EXPECT_EQ(fake.madeCount, 1);
  }
  // A page that holds nothing is sent the latest at once.
  Pair fresh;
  ASSERT_TRUE(feed.Adopt(fresh.feed, "fresh", {0, SIZE_MAX, false}));
  auto e = fresh.Next();
  EXPECT_EQ(e["from"], 0);
  EXPECT_EQ(e["version"], 2);
}

TEST(PageFeed, APageThatLeavesOrOpensAgainIsToldToTheHooksByItsId) {
  Fake fake;
  PageFeed feed([&](const PageFeed::Held& h) { return fake.Make(h); }, fake.Hooks());
  {
    Pair gone;
    ASSERT_TRUE(feed.Adopt(gone.feed, "gone", {1, 0, false}));
  }  // its end closes
  EXPECT_EQ(fake.WaitForHooks(2), (std::vector<std::string>{"+gone", "-gone"}));
  // The same page opening a second stream: the first one ends.
  Pair first, second;
  ASSERT_TRUE(feed.Adopt(first.feed, "tab", {1, 0, false}));
  ASSERT_TRUE(feed.Adopt(second.feed, "tab", {1, 0, false}));
  EXPECT_EQ(fake.WaitForHooks(5),
            (std::vector<std::string>{"+gone", "-gone", "+tab", "-tab", "+tab"}));
  EXPECT_TRUE(first.Next().is_null());  // ended
  Bump(fake, feed);
  EXPECT_EQ(second.Next()["version"], 2);
  EXPECT_EQ(feed.Pages(), 1u);
}

TEST(PageFeed, AnUpdateNotMadeYetIsSentOnceItIsAndAPageThatStopsReadingGetsTheLatestLater) {
  Fake fake;
  PageFeed feed([&](const PageFeed::Held& h) { return fake.Make(h); }, fake.Hooks());
  Pair slow, quick;
  {
    std::lock_guard lock(fake.mu);
    fake.ready = false;
    fake.padding = 200000;  // each update fills the socket's buffer
  }
  ASSERT_TRUE(feed.Adopt(slow.feed, "slow", {1, 0, false}));
  ASSERT_TRUE(feed.Adopt(quick.feed, "quick", {1, 0, false}));
  Bump(fake, feed);
  fake.WaitForHooks(2);
  {
    std::lock_guard lock(fake.mu);
    fake.ready = true;
  }
  feed.Wake();
  EXPECT_EQ(quick.Next()["version"], 2);
  // The slow page reads nothing while fifty versions go by; the quick one takes each.
  for (int i = 0; i < 50; ++i) {
    Bump(fake, feed);
    int skipped = 0;
    ASSERT_EQ(quick.UpTo(3 + i, &skipped)["version"], 3 + i);
  }
  int passed = 0;
  auto last = slow.UpTo(52, &passed);
  ASSERT_FALSE(last.is_null());
  EXPECT_EQ(last["version"], 52);
  // It was sent what it could take, then one update from there to the latest.
  EXPECT_LT(passed, 10);
}

TEST(PageFeed, StopEndsEveryStreamAndTakesNoMore) {
  Fake fake;
  PageFeed feed([&](const PageFeed::Held& h) { return fake.Make(h); }, fake.Hooks());
  std::vector<Pair> pages(4);
  for (size_t i = 0; i < pages.size(); ++i)
    ASSERT_TRUE(feed.Adopt(pages[i].feed, "p" + std::to_string(i), {1, 0, false}));
  fake.WaitForHooks(4);
  feed.Stop();
  for (auto& p : pages) EXPECT_TRUE(p.Next().is_null());
  EXPECT_EQ(fake.WaitForHooks(8).size(), 8u);
  Pair late;
  EXPECT_FALSE(feed.Adopt(late.feed, "late", {1, 0, false}));
  EXPECT_TRUE(late.Next().is_null());  // its end was closed
}

// An update that leaves a page behind the latest (a whole scene made a few frames ago) is
// followed by the rest without another change to wake the feed.
TEST(PageFeed, APageLeftBehindByAnUpdateIsBroughtOnWithoutAnotherChange) {
  Fake fake;
  {
    std::lock_guard lock(fake.mu);
    fake.stepwise = true;
    fake.version = 4;
  }
  PageFeed feed([&](const PageFeed::Held& h) { return fake.Make(h); }, fake.Hooks());
  Pair page;
  ASSERT_TRUE(feed.Adopt(page.feed, "behind", {1, 0, false}));
  for (uint64_t want = 2; want <= 4; ++want) {
    auto e = page.Next();
    ASSERT_FALSE(e.is_null()) << "stopped at " << want - 1;
    EXPECT_EQ(e["version"], want);
  }
}
