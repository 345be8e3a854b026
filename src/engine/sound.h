#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kinwell::engine {

// Plays named sound cues. Here it records them; the web UI turns each into a tone.
class SoundPlayer {
 public:
  void Play(const std::string& cue);
  std::vector<std::string> Drain();
  // Cues played since `since` (a running count), for the web UI's tone feed.
  std::vector<std::string> Since(size_t since, size_t* next) const;
  // Called after each cue is kept; tests use it to make an action fail at a known point.
  std::function<void(const std::string& cue)> onPlay;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> pending_;
  std::vector<std::string> history_;
  size_t base_ = 0;
};

}  // namespace kinwell::engine
