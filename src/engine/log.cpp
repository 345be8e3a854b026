#include "engine/log.h"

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
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

const char* Logger::Tag(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warn";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Logger::Write(LogLevel level, const std::string& message) {
  // A log line may quote user text; it never carries broken bytes.
  std::string line = fmt::format("[{}] {}", Tag(level),
                                 IsValidUtf8(message) ? message : RepairUtf8(message));
  {
    std::lock_guard lock(mu_);
    if (stderr_) fmt::print(stderr, "{}\n", line);
    if (file_) {
      const Runtime* rt = Runtime::TryCurrent();
      const std::string stamp = rt && rt->clock ? rt->clock->Now().ToLogString() : "";
      fmt::print(file_, "{} {}\n", stamp, line);
      std::fflush(file_);
    }
    captured_.push_back(line);
  }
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
