#include "engine/prefs/prefs.h"

namespace kinwell::engine {

namespace {

// A key holding another type reads as the default.
template <class T>
T Typed(const PrefCache& values, const std::string& key, const T& def) {
  const PrefValue* v = values.Find(key);
  const T* typed = v ? std::get_if<T>(v) : nullptr;
  return typed ? *typed : def;
}

}  // namespace

int32_t PrefStore::GetInt(const std::string& key, int32_t def) const {
  return Typed(values_, key, def);
}

float PrefStore::GetFloat(const std::string& key, float def) const {
  return Typed(values_, key, def);
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
  return Typed(values_, key, def);
}

void PrefStore::Set(const std::string& key, PrefValue v) {
  if (depth_ > 0 && !batchOpen_) {
    // The transaction opens at the first write, so an action that writes nothing costs nothing.
    BeginBatch();
    batchOpen_ = true;
  }
  Persist(key, v);
  values_.Put(key, std::move(v));
}

std::map<std::string, PrefValue> PrefStore::Sorted() const {
  std::map<std::string, PrefValue> out;
  for (const auto& e : values_) out.emplace(e.key, e.value);
  return out;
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
