#include "engine/prefs/prefs.h"

namespace kinwell::engine {

int32_t PrefStore::GetInt(const std::string& key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

void PrefStore::Set(const std::string& key, PrefValue v) {
  if (depth_ > 0 && !batchOpen_) {
    // The transaction opens at the first write, so an action that writes nothing costs nothing.
    BeginBatch();
    batchOpen_ = true;
  }
  Persist(key, v);
  values_[key] = std::move(v);
}

void PrefStore::BeginAction() { ++depth_; }

void PrefStore::EndAction() {
  if (depth_ == 0) return;
  if (--depth_ == 0 && batchOpen_) {
    batchOpen_ = false;
    CommitBatch();
  }
}

}  // namespace kinwell::engine
