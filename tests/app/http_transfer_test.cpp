/*
 * Checks how the local web server sends its answers: which peers count as loopback, that gzip
 * output unpacks to the input, and how files are cached and revalidated. TransferServer runs a
 * server on its own thread and a free port, and the client talks to it over 127.0.0.1. The
 * compression helpers are tested directly, because answers on loopback go out unpacked.
 */
#include "app/http_transfer.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <zlib.h>

#include "temp_dir.h"

using namespace kinwell::app;
namespace fs = std::filesystem;

namespace {

std::string Gunzip(const std::string& in) {
  z_stream z{};
  // 15 is the largest window, 32 KB, and adding 16 makes zlib expect a gzip header and trailer
  // instead of its own format.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  // The output must fit in this 1 MiB, as inflate is called once. Anything longer, cut off or
  // damaged ends without Z_STREAM_END and comes back as "(broken)".
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "(broken)";
}

// A server with the transfer handlers, one JSON answer and a web folder of one file.
struct TransferServer {
  const kinwell::test::TempDir tmp{"kinwell-transfer"};
  const fs::path& dir = tmp.path;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  TransferServer() {
    fs::create_directories(dir / "assets");
    std::ofstream(dir / "app.js") << std::string(4000, 'x');
    std::ofstream(dir / "assets" / "a.svg") << "<svg/>";
    server.set_mount_point("/", dir.string());
    server.Get("/api/scene", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, '{'), "application/json");
    });
    InstallTransferHandlers(server);
    // Binding happens before the thread starts, so the port is known to the client; the
    // constructor then waits until the server is listening.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~TransferServer() {
    // stop makes the listening call return; without it join would wait forever.
    server.stop();
    thread.join();
  }
};

}  // namespace

TEST(HttpTransfer, LoopbackAddressesAndFastGzip) {
  // All of 127.x.x.x is loopback, also when written as an IPv4-mapped IPv6 address.
  for (const char* a : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1"})
    EXPECT_TRUE(IsLoopback(a)) << a;
  // "1127.0.0.1" contains "127." but does not start with it, so a plain substring search would
  // wrongly accept it.
  for (const char* a : {"192.168.1.2", "10.0.0.1", "::ffff:10.0.0.1", "fe80::1", "1127.0.0.1", ""})
    EXPECT_FALSE(IsLoopback(a)) << a;
  const std::string text = "Umarmung für Anna 🤗 " + std::string(3000, 'a');
  const std::string packed = GzipFast(text);
  // The text is 3024 bytes in UTF-8, so the packed form must stay under 302.
  EXPECT_LT(packed.size(), text.size() / 10);
  EXPECT_EQ(Gunzip(packed), text);
  EXPECT_EQ(Gunzip(GzipFast("")), "");
  EXPECT_EQ(BodyETag("a"), BodyETag("a"));
  EXPECT_NE(BodyETag("a"), BodyETag("b"));
}

TEST(HttpTransfer, NothingIsCompressedOnLoopbackAndFilesRevalidate) {
  TransferServer s;
  httplib::Client cli("127.0.0.1", s.port);
  // The client must hand over the body as it was sent, or its size would say nothing about
  // compression.
  cli.set_decompress(false);
  const httplib::Headers accepts{{"Accept-Encoding", "br, gzip, deflate"}};
  auto scene = cli.Get("/api/scene", accepts);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->status, 200);
  EXPECT_FALSE(scene->has_header("Content-Encoding"));
  EXPECT_EQ(scene->body.size(), 5000u);
  EXPECT_FALSE(scene->has_header("ETag"));  // answers of the app are not files

  auto file = cli.Get("/app.js", accepts);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->has_header("Content-Encoding"));
  const std::string etag = file->get_header_value("ETag");
  EXPECT_EQ(etag, BodyETag(std::string(4000, 'x')));
  EXPECT_EQ(file->get_header_value("Cache-Control"), "no-cache");
  auto again = cli.Get("/app.js", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  // A tag that does not match gets the full file, not a 304.
  auto stale = cli.Get("/app.js", {{"If-None-Match", "\"0000000000000000\""}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 200);
  EXPECT_EQ(stale->body.size(), 4000u);
  // The keep-alive connection still works after a 304 without a body.
  auto picture = cli.Get("/assets/a.svg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->body, "<svg/>");
  // Files under assets may be reused for an hour without asking, while app.js has to be
  // revalidated each time.
  EXPECT_EQ(picture->get_header_value("Cache-Control"), "max-age=3600");
}
