#include "app/http_transfer.h"

#include <cstdint>

#include <fmt/format.h>
#include <httplib.h>
#include <zlib.h>

namespace kinwell::app {

bool IsLoopback(const std::string& address) {
  std::string a = address;
  if (a.rfind("::ffff:", 0) == 0) a = a.substr(7);
  return a == "::1" || a.rfind("127.", 0) == 0;
}

std::string GzipFast(const std::string& data) {
  z_stream z{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

std::string BodyETag(const std::string& body) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : body) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return fmt::format("\"{:016x}\"", h);
}

namespace {

// Whether the request being answered on this thread takes gzip (the library runs the pre- and
// post-routing handlers of one request on one thread).
thread_local bool t_gzip = false;

void SetBody(httplib::Response& res, std::string body) {
  res.body = std::move(body);
  res.headers.erase("Content-Length");
  if (res.status != 304) res.set_header("Content-Length", std::to_string(res.body.size()));
}

void Revalidate(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path.rfind("/api/", 0) == 0 || res.status != 200) return;
  const std::string etag = BodyETag(res.body);
  res.set_header("ETag", etag);
  // Pictures change only with a new version; the page and its code are checked every load.
  res.set_header("Cache-Control", req.path.rfind("/assets/", 0) == 0 ? "max-age=3600" : "no-cache");
  if (req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    SetBody(res, {});
  }
}

}  // namespace

void InstallTransferHandlers(httplib::Server& server, httplib::Server::HandlerWithResponse before) {
  server.set_pre_routing_handler(
      [before = std::move(before)](const httplib::Request& req, httplib::Response& res) {
        t_gzip = !IsLoopback(req.remote_addr) &&
                 req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
        // The library would compress by itself, Brotli at its highest quality, for any peer that
        // accepts it; the request is the server's own object, so the header is dropped here.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return before ? before(req, res) : httplib::Server::HandlerResponse::Unhandled;
      });
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    Revalidate(req, res);
    if (!t_gzip || res.body.size() < 512 || res.has_header("Content-Encoding")) return;
    std::string packed = GzipFast(res.body);
    if (packed.empty()) return;
    SetBody(res, std::move(packed));
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Vary", "Accept-Encoding");
  });
}

}  // namespace kinwell::app
