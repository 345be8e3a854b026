#pragma once
// How answers travel: compression by peer, and revalidation of the web folder's files.
#include <string>

#include <httplib.h>

namespace kinwell::app {

// True for 127.0.0.0/8 and ::1 (also written as an IPv4-mapped address).
bool IsLoopback(const std::string& address);
// gzip at level 1: a few percent larger than the library's default, many times cheaper.
std::string GzipFast(const std::string& data);
// A strong validator for a body: its 64-bit FNV-1a hash, quoted.
std::string BodyETag(const std::string& body);
// Nothing is compressed for a loopback peer (compressing costs more than the bytes); others
// get gzip at a low level when they accept it. Files of the web folder carry an ETag and a
// Cache-Control; a matching If-None-Match gets 304 without a body. The server has one
// pre-routing handler: `before` (the request guard, when there is one) runs inside it.
void InstallTransferHandlers(httplib::Server& server,
                             httplib::Server::HandlerWithResponse before = {});

}  // namespace kinwell::app
