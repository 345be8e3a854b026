/*
 * Keeps entries in a vector in first-write order, with a linear-probing table of index + 1 values
 * beside it. Lookups try the entry after the last hit, then fall back to the table; writes replace
 * in place or append, growing the table first when needed.
 */
#include "engine/prefs/pref_cache.h"

namespace kinwell::engine {

// The pointer aims into the entry vector, so adding a key, Erase or Clear can invalidate it. A
// stale guess is harmless because the key is compared.
const PrefValue* PrefCache::Find(std::string_view key) const {
  const size_t guess = next_.load(std::memory_order_relaxed);
  if (guess < entries_.size() && entries_[guess].key == key) {
    next_.store(guess + 1, std::memory_order_relaxed);
    return &entries_[guess].value;
  }
  if (slots_.empty()) return nullptr;
  const uint32_t at = slots_[Slot(key, Hash(key))];
  if (at == kEmpty) return nullptr;
  next_.store(at, std::memory_order_relaxed);  // the entry after index at - 1
  return &entries_[at - 1].value;
}

void PrefCache::Put(std::string key, PrefValue value) {
  const size_t hash = Hash(key);
  if (!slots_.empty()) {
    const uint32_t at = slots_[Slot(key, hash)];
    if (at != kEmpty) {
      entries_[at - 1].value = std::move(value);
      return;
    }
  }
  // Kept at most three quarters full, so probes stay short.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3)
    Rehash(slots_.empty() ? 64 : slots_.size() * 2);
  entries_.push_back({std::move(key), std::move(value), hash});
  slots_[Slot(entries_.back().key, hash)] = static_cast<uint32_t>(entries_.size());
}

void PrefCache::Erase(std::string_view key) {
  if (slots_.empty()) return;
  const uint32_t at = slots_[Slot(key, Hash(key))];
  if (at == kEmpty) return;
  entries_.erase(entries_.begin() + (at - 1));
  // Entries behind the erased one moved down by one, so their stored indices are all stale.
  Rehash(slots_.size());
  next_.store(0, std::memory_order_relaxed);
}

void PrefCache::Clear() {
  entries_.clear();
  slots_.clear();
  next_.store(0, std::memory_order_relaxed);
}

// Needs a non-empty table with a free slot, or the probe would not end; Put's growth check keeps
// one.
size_t PrefCache::Slot(std::string_view key, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t at = slots_[i];
    if (at == kEmpty) return i;
    const Entry& e = entries_[at - 1];
    if (e.hash == hash && e.key == key) return i;
  }
}

void PrefCache::Rehash(size_t slots) {
  slots_.assign(slots, kEmpty);
  const size_t mask = slots - 1;
  for (size_t n = 0; n < entries_.size(); ++n) {
    size_t i = entries_[n].hash & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(n + 1);
  }
}

}  // namespace kinwell::engine
