// Loaded with LD_PRELOAD by the crash tests: the N-th fsync or fdatasync of the process
// (KINWELL_KILL_AT_FSYNC=N) kills it with SIGKILL before the data reaches the disk, as a
// power cut at that moment would.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> calls{0};

void MaybeDie() {
  static const long at = [] {
    const char* v = std::getenv("KINWELL_KILL_AT_FSYNC");
    return v ? std::atol(v) : 0L;
  }();
  if (at > 0 && ++calls == at) raise(SIGKILL);
}
}  // namespace

extern "C" int fsync(int fd) {
  MaybeDie();
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  MaybeDie();
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}
