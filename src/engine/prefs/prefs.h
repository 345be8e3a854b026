#pragma once
// The preference store: a flat map of text keys to int32, float and text values.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action_end.h"
#include "engine/prefs/hug_log.h"
#include "engine/prefs/pref_cache.h"
#include "engine/result.h"

namespace kinwell::engine {

// Raised only when the store cannot be opened; the app stops with its message.
class PrefsOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why an action's writes did not land.
enum class SaveError { None, Thrown, Full, Locked, IoError, Damaged };

// A store's write, begin or commit that failed: the failure's message is the detail for the
// log, its kind a SaveError.
inline Failure SaveFailed(SaveError error, std::string detail) {
  return Fail(std::move(detail), static_cast<int>(error));
}
inline SaveError SaveErrorOf(const Result<>& result) {
  return result.ok() ? SaveError::None : static_cast<SaveError>(result.failure().kind);
}

// The short text the user is shown for a failed action.
std::string SaveFailureMessage(const Result<>& result);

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

  // Outside an action each write is durable when it returns (a write that fails is logged
  // and leaves the old value); inside one, the writes are committed together when the
  // outermost action ends.
  void SetInt(const std::string& key, int32_t v) { Set(key, v); }
  void SetFloat(const std::string& key, float v) { Set(key, v); }
  void SetString(const std::string& key, const std::string& v) { Set(key, v); }
  void Set(const std::string& key, PrefValue v);

  void BeginAction();
  // Opens an outermost action with its transaction at once, so that a store another program
  // holds is found before anything runs: on failure no action is open.
  Result<> BeginActionNow();
  // The outermost end commits; when that fails, or the action failed, every write of the
  // action is undone in the store and in the cache. Inner ends return success.
  Result<> EndAction();
  // Marks the open action as failed: its end rolls it back. The first reason is kept.
  void FailAction(const std::string& reason);
  bool InAction() const { return depth_ > 0; }

  // The hug log. Writes join the open action like Set does (outside one each is its own);
  // AppendHug gives the new row's id, or 0 when it did not land.
  int64_t AppendHug(const HugLogRow& row);
  void RemoveHug(int64_t id);
  void ClearHugLog();
  // Reads see the open action's own writes.
  virtual std::vector<HugLogPerson> HugPeople() = 0;
  virtual std::vector<HugLogDay> HugDays(int32_t relationship, const std::string& label) = 0;
  virtual std::optional<HugLogRow> FindHug(int64_t id) = 0;
  // Every row, oldest first.
  virtual std::vector<HugLogRow> AllHugs() = 0;
  // Waits up to `seconds` until another program's write lock is gone; callable from any
  // thread. False when it is still held.
  virtual bool WaitWritable(double /*seconds*/) { return true; }
  // Replaces every key with `values` and the hug log with `hugs` (ids kept) in one
  // transaction (a restore); not inside an action. On failure nothing changed.
  Result<> ReplaceAll(std::map<std::string, PrefValue> values, const std::vector<HugLogRow>& hugs);

 protected:
  // Backend hooks: the cache above is updated only after Persist succeeds.
  virtual Result<> Persist(const std::string& key, const PrefValue& v) = 0;
  virtual Result<> BeginBatch() = 0;
  virtual Result<> CommitBatch() = 0;
  virtual void RollbackBatch() = 0;
  // Deletes every stored key inside the open batch.
  virtual Result<> EraseAllInBatch() = 0;
  virtual Result<> PersistHug(const HugLogRow& row, int64_t* id) = 0;
  virtual Result<> PersistHugRemoval(int64_t id) = 0;
  virtual Result<> PersistHugClear() = 0;

  PrefCache values_;

 private:
  void Undo();
  // Opens the action's transaction at its first write; false when the action is lost.
  bool ReadyToWrite();
  template <class Write>
  void WriteLog(Write write);

  int depth_ = 0;
  bool batchOpen_ = false;
  Result<> failure_;  // the open action's first failure
  // The open action's writes with the values they replaced (none: the key was new).
  std::vector<std::pair<std::string, std::optional<PrefValue>>> undo_;
};

// Keeps everything in memory; for tests that need no disk.
class MemoryPrefStore final : public PrefStore {
 public:
  std::vector<HugLogPerson> HugPeople() override;
  std::vector<HugLogDay> HugDays(int32_t relationship, const std::string& label) override;
  std::optional<HugLogRow> FindHug(int64_t id) override;
  std::vector<HugLogRow> AllHugs() override { return log_; }

 protected:
  Result<> Persist(const std::string&, const PrefValue&) override { return {}; }
  Result<> BeginBatch() override {
    savedLog_ = log_;
    savedNextId_ = nextId_;
    return {};
  }
  Result<> CommitBatch() override { return {}; }
  void RollbackBatch() override {
    log_ = std::move(savedLog_);
    nextId_ = savedNextId_;
  }
  Result<> EraseAllInBatch() override { return {}; }
  Result<> PersistHug(const HugLogRow& row, int64_t* id) override;
  Result<> PersistHugRemoval(int64_t id) override;
  Result<> PersistHugClear() override {
    log_.clear();
    return {};
  }

 private:
  std::vector<HugLogRow> log_;
  std::vector<HugLogRow> savedLog_;
  int64_t nextId_ = 1;
  int64_t savedNextId_ = 1;
};

// What a clean close does with the write-ahead log: removes it, or keeps its blocks (holding
// no page) for the next open, whose first commits then overwrite instead of growing a file.
// The running app keeps it; a store opened once (an export, a check) leaves nothing beside it.
enum class LogAtClose { Remove, Keep };

// SQLite file (WAL, synchronous FULL). Throws PrefsOpenError naming the file and reason.
std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path,
                                               LogAtClose log = LogAtClose::Remove);

// Scope of one action: its writes land as one transaction, or none of them when it ends by
// an exception or its commit fails.
class PrefsAction {
 public:
  explicit PrefsAction(PrefStore* store) : store_(store) {
    ActionOpened();
    if (store_) store_->BeginAction();
  }
  ~PrefsAction() {
    if (store_) {
      if (std::uncaught_exceptions() > exceptions_) store_->FailAction("an exception ended it");
      (void)store_->EndAction();  // a failed end was logged; the scope has no one to tell
    }
    ActionClosed();  // then the stand-ins' files, once each
  }
  PrefsAction(const PrefsAction&) = delete;
  PrefsAction& operator=(const PrefsAction&) = delete;

 private:
  PrefStore* store_;
  int exceptions_ = std::uncaught_exceptions();
};

}  // namespace kinwell::engine
