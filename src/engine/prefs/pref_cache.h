#pragma once
// The store's in-memory copy: keys and values in the order they were first written, with an
// open-addressing index beside them. Keys are removed only when an action that added them is
// rolled back.
//
// A launch reads every task field, in the order the fields were written. Keeping the entries in
// that order and trying the entry after the last hit before hashing turns those reads into a
// forward walk through memory, which the CPU prefetches once the keys outgrow its caches.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kinwell::engine {

using PrefValue = std::variant<int32_t, float, std::string>;

class PrefCache {
 public:
  struct Entry {
    std::string key;
    PrefValue value;
    size_t hash;
  };

  PrefCache() = default;
  PrefCache(const PrefCache&) = delete;
  PrefCache& operator=(const PrefCache&) = delete;

  // The value under `key`, or null. Safe to call from several threads at once.
  const PrefValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Stores `value` under `key`, replacing what was there.
  void Put(std::string key, PrefValue value);
  // Removes `key`; the index is rebuilt, so this is for the rare rollback only.
  void Erase(std::string_view key);
  void Clear();

  size_t size() const { return entries_.size(); }
  // In the order the keys were first written.
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static constexpr uint32_t kEmpty = 0;  // a slot holds an entry's index + 1
  static size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // The slot holding `key`, or the empty slot where it would go.
  size_t Slot(std::string_view key, size_t hash) const;
  void Rehash(size_t slots);

  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;          // size is zero or a power of two
  mutable std::atomic<size_t> next_{0};  // the entry after the last hit
};

}  // namespace kinwell::engine
