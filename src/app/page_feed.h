#pragma once
// Pages that follow the scene: one event stream per page, all of them written by one thread
// that waits on their sockets. A page that waits for the next change holds a socket, never
// one of the HTTP server's threads.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace kinwell::app {

class PageFeed {
 public:
  static constexpr size_t kMaxPages = 512;
  // A page that has been sent nothing for this long gets a "ping" event: a peer that went
  // away is noticed, and the page knows its stream still works.
  static constexpr auto kPingEvery = std::chrono::seconds(15);
  // A page that has not taken an event in this long is let go (it opens a new stream).
  static constexpr auto kStalled = std::chrono::seconds(30);

  // What a page has: the scene version, the next sound cue it has not played (SIZE_MAX:
  // none played yet), and whether it takes whole scenes only.
  struct Held {
    uint64_t version = 0;
    size_t soundNext = SIZE_MAX;
    bool whole = false;
  };
  // What the page is sent next. `state` Current: nothing (it holds the latest); Later: not
  // ready yet (the feed is woken once it is); Ready: `data` (one line of JSON) brings the
  // page to `version` and `soundNext`.
  struct Update {
    enum State { Current, Later, Ready } state = Current;
    uint64_t version = 0;
    size_t soundNext = SIZE_MAX;
    std::string data;
  };
  // Called on the feed's thread, once for each distinct Held of the pages waiting.
  using Source = std::function<Update(const Held&)>;
  // A page's stream opened or ended, by the page's id (a reload is a new page; a page that
  // opens its stream again keeps its id). Called on the feed's thread, in order for each
  // page; a hook must not block (work on the app is posted to the main thread).
  struct Hooks {
    std::function<void(const std::string& page)> connected;
    std::function<void(const std::string& page)> disconnected;
  };

  explicit PageFeed(Source source, Hooks hooks = {});
  ~PageFeed();
  PageFeed(const PageFeed&) = delete;
  PageFeed& operator=(const PageFeed&) = delete;

  // Takes over `fd`, a connection whose answer head has been sent, as the stream of page
  // `page`; a stream the page had before ends. `life`: the stream ends after that long (the
  // page then opens another, through the server's checks again); zero: it lasts. False (and
  // `fd` closed) when the feed is full or stopped.
  bool Adopt(int fd, const std::string& page, Held held,
             std::chrono::steady_clock::duration life = {});
  // Something changed: every page that does not hold the latest is sent an update.
  void Wake();
  // Ends every stream and the thread. Also done by the destructor.
  void Stop();
  size_t Pages() const { return count_; }
  bool Full() const { return count_ >= kMaxPages; }

 private:
  struct Page;
  void Run();

  Source source_;
  Hooks hooks_;
  int epoll_ = -1;
  int wake_ = -1;  // an eventfd
  std::atomic<size_t> count_{0};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  struct Incoming {
    int fd;
    std::string page;
    Held held;
    std::chrono::steady_clock::duration life;
  };
  std::vector<Incoming> incoming_;  // under mu_
  std::thread thread_;
};

// Takes the socket that `req` came on away from the HTTP library: returns a descriptor of
// its own for it, and leaves the library one that refers to nothing (what it writes or shuts
// down after this goes nowhere). -1 when the socket is not found. Call it from the request's
// own thread, while the library is not reading or writing the socket (a content provider).
int TakeConnection(const std::string& remoteAddr, int remotePort, int localPort);

// The stream of page events as an answer: the head goes out as usual (with every header the
// server adds), then the connection is handed to `feed`. 503 when the feed is full.
void AnswerWithStream(PageFeed& feed, const httplib::Request& req, httplib::Response& res,
                      const std::string& page, PageFeed::Held held,
                      std::chrono::steady_clock::duration life);

}  // namespace kinwell::app
