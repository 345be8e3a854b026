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

std::string SaveFailureMessage(const SaveResult& r) {
  switch (r.error) {
    case SaveError::None: return "";
    case SaveError::Thrown: return "Something went wrong; nothing was saved.";
    case SaveError::Full: return "Could not save: the disk is full";
    case SaveError::Locked: return "Could not save: the store is locked by another program";
    case SaveError::IoError: return "Could not save: the store cannot be written";
  }
  return "";
}

void PrefStore::Set(const std::string& key, PrefValue v) {
  if (depth_ == 0) {
    // A lone write is an action of its own: it lands whole or not at all.
    BeginAction();
    Set(key, std::move(v));
    EndAction();
    return;
  }
  if (!failure_.ok()) return;  // the action is lost already; nothing more may land
  if (!batchOpen_) {
    // The transaction opens at the first write, so an action that writes nothing costs nothing.
    SaveResult begun = BeginBatch();
    if (!begun.ok()) {
      failure_ = std::move(begun);
      return;
    }
    batchOpen_ = true;
  }
  SaveResult r = Persist(key, v);
  if (!r.ok()) {
    failure_ = std::move(r);
    return;
  }
  const PrefValue* old = values_.Find(key);
  undo_.emplace_back(key, old ? std::optional<PrefValue>(*old) : std::nullopt);
  values_.Put(key, std::move(v));
}

std::map<std::string, PrefValue> PrefStore::Sorted() const {
  std::map<std::string, PrefValue> out;
  for (const auto& e : values_) out.emplace(e.key, e.value);
  return out;
}

void PrefStore::BeginAction() { ++depth_; }

SaveResult PrefStore::ReplaceAll(std::map<std::string, PrefValue> values,
                                 const std::vector<HugLogRow>& hugs) {
  if (depth_ > 0) return {SaveError::Thrown, "a restore cannot run inside an action"};
  SaveResult r = BeginBatch();
  if (r.ok()) r = EraseAllInBatch();
  if (r.ok()) r = PersistHugClear();
  for (auto it = values.begin(); r.ok() && it != values.end(); ++it) r = Persist(it->first, it->second);
  int64_t id = 0;
  for (auto it = hugs.begin(); r.ok() && it != hugs.end(); ++it) r = PersistHug(*it, &id);
  if (r.ok()) r = CommitBatch();
  if (!r.ok()) {
    RollbackBatch();
    return r;
  }
  values_.Clear();
  for (auto& [key, value] : values) values_.Put(key, std::move(value));
  return {};
}

SaveResult PrefStore::BeginActionNow() {
  if (depth_ > 0) {
    ++depth_;
    return {};
  }
  SaveResult r = BeginBatch();
  if (!r.ok()) {
    RollbackBatch();
    return r;
  }
  depth_ = 1;
  batchOpen_ = true;
  return {};
}

void PrefStore::FailAction(const std::string& reason) {
  if (depth_ > 0 && failure_.ok()) failure_ = {SaveError::Thrown, reason};
}

void PrefStore::Undo() {
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    if (it->second) {
      values_.Put(it->first, std::move(*it->second));
    } else {
      values_.Erase(it->first);
    }
  }
}

SaveResult PrefStore::EndAction() {
  if (depth_ == 0 || --depth_ > 0) return {};
  SaveResult r = std::exchange(failure_, SaveResult{});
  if (r.ok() && batchOpen_) r = CommitBatch();
  if (!r.ok()) {
    if (batchOpen_) RollbackBatch();
    Undo();
  }
  batchOpen_ = false;
  undo_.clear();
  return r;
}

}  // namespace kinwell::engine
