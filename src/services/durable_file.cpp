/*
 * Replaces a file by writing a temporary sibling, flushing it, renaming it over the target and
 * flushing the directory; the flush must precede the rename, or a crash could leave the new name
 * on incomplete data.
 */
#include "services/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

namespace kinwell::services {
namespace fs = std::filesystem;

bool SyncDirectory(const std::string& dir) {
  // A bare file name has an empty parent path, which means the current directory.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

engine::Result<> WriteFileDurably(const std::string& path, const std::string& content,
                                  mode_t mode) {
  // One temporary name per process: two writers never share a half-written file.
  const std::string tmp = fmt::format("{}.tmp{}", path, ::getpid());
  auto fail = [&](const std::string& what) {
    // The message is built before unlink, which may overwrite errno.
    auto failure = engine::Fail(fmt::format("cannot {} {}: {}", what, tmp, std::strerror(errno)));
    ::unlink(tmp.c_str());
    return failure;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail("write");
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
    // A signal interrupted the call before anything was written, so it is simply repeated.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      return fail("write");
    }
    // write may accept only part of the data; the loop continues from there.
    done += static_cast<size_t>(w);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail("flush");
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    return fail(fmt::format("rename to {}", path) + " from");
  if (!SyncDirectory(fs::path(path).parent_path().string()))
    return engine::Fail(
        fmt::format("cannot sync the directory of {}: {}", path, std::strerror(errno)));
  return {};
}

}  // namespace kinwell::services
