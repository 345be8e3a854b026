#pragma once
// The preference store: a flat map of text keys to int32, float and text values.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/action_end.h"
#include "engine/prefs/pref_cache.h"

namespace kinwell::engine {

// Raised only when the store cannot be opened; the app stops with its message.
class PrefsOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  // Every read takes a default; a key holding another type reads as the default.
  int32_t GetInt(const std::string& key, int32_t def) const;
  float GetFloat(const std::string& key, float def) const;
  std::string GetString(const std::string& key, const std::string& def) const;
  bool HasKey(const std::string& key) const { return values_.Contains(key); }
  const PrefValue* Find(const std::string& key) const { return values_.Find(key); }
  // Every key and value, sorted by key.
  std::map<std::string, PrefValue> Sorted() const;

  // Outside an action each write is durable when it returns; inside one, the writes
  // are committed together when the outermost action ends.
  void SetInt(const std::string& key, int32_t v) { Set(key, v); }
  void SetFloat(const std::string& key, float v) { Set(key, v); }
  void SetString(const std::string& key, const std::string& v) { Set(key, v); }
  void Set(const std::string& key, PrefValue v);

  void BeginAction();
  void EndAction();
  bool InAction() const { return depth_ > 0; }

 protected:
  // Backend hooks: the cache above is already updated when they run.
  virtual void Persist(const std::string& key, const PrefValue& v) = 0;
  virtual void BeginBatch() = 0;
  virtual void CommitBatch() = 0;

  PrefCache values_;

 private:
  int depth_ = 0;
  bool batchOpen_ = false;
};

// Keeps everything in memory; for tests that need no disk.
class MemoryPrefStore final : public PrefStore {
 protected:
  void Persist(const std::string&, const PrefValue&) override {}
  void BeginBatch() override {}
  void CommitBatch() override {}
};

// SQLite file (WAL, synchronous FULL). Throws PrefsOpenError naming the file and reason.
std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path);

// Scope of one user action: its writes land as one transaction.
class PrefsAction {
 public:
  explicit PrefsAction(PrefStore* store) : store_(store) {
    ActionOpened();
    if (store_) store_->BeginAction();
  }
  ~PrefsAction() {
    if (store_) store_->EndAction();
    ActionClosed();  // then the stand-ins' files, once each
  }
  PrefsAction(const PrefsAction&) = delete;
  PrefsAction& operator=(const PrefsAction&) = delete;

 private:
  PrefStore* store_;
};

}  // namespace kinwell::engine
