/*
 * Keeps played cues in two lists under one mutex: one is emptied by draining, the other is read by
 * running count and left in place.
 */
#include "engine/sound.h"

namespace kinwell::engine {

void SoundPlayer::Play(const std::string& cue) {
  {
    std::lock_guard lock(mu_);
    pending_.push_back(cue);
    history_.push_back(cue);
    if (history_.size() > 4096) {  // keep the feed bounded; indices stay absolute
      history_.erase(history_.begin(), history_.begin() + 2048);
      base_ += 2048;
    }
  }
  // Called with the lock released, so the callback may use the player itself without deadlock.
  if (onPlay) onPlay(cue);
}

std::vector<std::string> SoundPlayer::Drain() {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  out.swap(pending_);
  return out;
}

std::vector<std::string> SoundPlayer::Since(size_t since, size_t* next) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  // A count older than base_ starts at the oldest cue still kept.
  const size_t from = since < base_ ? 0 : since - base_;
  if (from < history_.size()) out.assign(history_.begin() + from, history_.end());
  if (next) *next = base_ + history_.size();
  return out;
}

}  // namespace kinwell::engine
