#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kinwell::engine {

enum class LogLevel { Info, Warning, Error };

// The app's log: every line goes to stderr (when enabled), to the log file and to a
// capture buffer that `kinwell script`'s `log` command drains.
class Logger {
 public:
  Logger() = default;
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  bool OpenFile(const std::string& path);
  void SetStderr(bool on) { stderr_ = on; }

  void Write(LogLevel level, const std::string& message);
  void Info(const std::string& m) { Write(LogLevel::Info, m); }
  void Warning(const std::string& m) { Write(LogLevel::Warning, m); }
  void Error(const std::string& m) { Write(LogLevel::Error, m); }

  // Lines written since the last call, as "[info] ...", "[warn] ...", "[error] ...".
  std::vector<std::string> Drain();
  // Everything still in the buffer, without draining it.
  std::vector<std::string> Peek() const;

  static const char* Tag(LogLevel level);

  // Called on the writing thread after each line is kept; tests use it to make a step fail at
  // a known point.
  std::function<void(const std::string& line)> onWrite;

 private:
  mutable std::mutex mu_;
  std::FILE* file_ = nullptr;
  bool stderr_ = true;
  std::vector<std::string> captured_;
};

}  // namespace kinwell::engine
