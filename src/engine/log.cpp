/*
 * Formats a message as a tagged, valid UTF-8 line and sends it to stderr, a size-limited log file
 * and an in-memory buffer. One mutex covers the file, its byte count and the buffer, so lines from
 * several threads do not interleave. Rotation happens inside a write, right after the line that
 * reaches the limit.
 */
#include "engine/log.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::engine {

Logger::~Logger() {
  if (file_) std::fclose(file_);
}

bool Logger::OpenFile(const std::string& path) {
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  path_ = path;
  file_ = std::fopen(path.c_str(), "a");
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  size_ = ec ? 0 : size;
  return file_ != nullptr;
}

void Logger::SetRotation(uint64_t maxBytes, int keep) {
  std::lock_guard lock(mu_);
  maxBytes_ = maxBytes;
  keep_ = std::max(0, keep);
}

// The caller holds mu_ and file_ is open. With keep_ 2, path.1 becomes path.2 and then path
// becomes path.1; counting down keeps each rename from overwriting a file that has yet to move.
void Logger::RotateLocked() {
  std::fclose(file_);
  std::error_code ec;
  auto old = [&](int n) { return fmt::format("{}.{}", path_, n); };
  if (keep_ == 0) std::filesystem::remove(path_, ec);
  for (int n = keep_; n >= 1; --n)
    std::filesystem::rename(n == 1 ? path_ : old(n - 1), old(n), ec);  // a missing one is fine
  file_ = std::fopen(path_.c_str(), "w");
  size_ = 0;
}

const char* Logger::Tag(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warn";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Logger::Write(LogLevel level, const std::string& message) {
  // A log line may quote user text; it never carries broken bytes.
  std::string line =
      fmt::format("[{}] {}", Tag(level), IsValidUtf8(message) ? message : RepairUtf8(message));
  {
    std::lock_guard lock(mu_);
    if (stderr_) fmt::print(stderr, "{}\n", line);
    if (file_) {
      const Runtime* rt = Runtime::TryCurrent();
      const std::string stamp = rt && rt->clock ? rt->clock->Now().ToLogString() : "";
      const std::string entry = fmt::format("{} {}\n", stamp, line);
      std::fwrite(entry.data(), 1, entry.size(), file_);
      std::fflush(file_);
      size_ += entry.size();
      if (maxBytes_ > 0 && size_ >= maxBytes_) RotateLocked();
    }
    captured_.push_back(line);
  }
  // Runs after mu_ is released, so the callback can call Write or Drain without locking the mutex
  // twice.
  if (onWrite) onWrite(line);
}

std::vector<std::string> Logger::Drain() {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  out.swap(captured_);
  return out;
}

std::vector<std::string> Logger::Peek() const {
  std::lock_guard lock(mu_);
  return captured_;
}

}  // namespace kinwell::engine
