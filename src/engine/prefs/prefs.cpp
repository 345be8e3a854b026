/*
 * Groups writes into transactions on a storage backend and keeps the in-memory cache in step with
 * it. Key reads use the cache alone; a key write goes to the backend first, then to the cache, and
 * its old value is noted for undoing. The first failure blocks the action's later writes, and the
 * outermost end commits or rolls back. Hug log writes take the same path but bypass the cache, so
 * the backend alone undoes them.
 */
#include "engine/prefs/prefs.h"

#include <algorithm>
#include <map>

namespace kinwell::engine {

namespace {

// A key holding another type reads as the default.
template <class T>
T Typed(const PrefCache& values, const std::string& key, const T& def) {
  const PrefValue* v = values.Find(key);
  // No conversion between types: an int 3 read through GetFloat with default 0.5 gives 0.5.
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

std::string SaveFailureMessage(const Result<>& r) {
  switch (SaveErrorOf(r)) {
    case SaveError::None:
      return "";
    case SaveError::Thrown:
      return "Something went wrong; nothing was saved.";
    case SaveError::Full:
      return "Could not save: the disk is full";
    case SaveError::Locked:
      return "Could not save: the store is locked by another program";
    case SaveError::IoError:
      return "Could not save: the store cannot be written";
    case SaveError::Damaged:
      // Nothing can be saved until a copy is restored; the daily copies name the latest good one.
      return "Could not save: the store is damaged; restore a copy (kinwell restore)";
  }
  // Reached when the failure's kind, cast from a plain int, matches no SaveError.
  return "";
}

void PrefStore::Set(const std::string& key, PrefValue v) {
  if (depth_ == 0) {
    // A lone write is an action of its own: it lands whole or not at all.
    BeginAction();
    Set(key, std::move(v));
    (void)EndAction();  // a lone write that fails was logged by the store
    return;
  }
  if (!ReadyToWrite()) return;
  Result<> r = Persist(key, v);
  if (!r.ok()) {
    failure_ = std::move(r);
    return;
  }
  const PrefValue* old = values_.Find(key);
  // The old value is copied before Put overwrites it. A key written twice gets two entries, each
  // holding the value just before that write.
  undo_.emplace_back(key, old ? std::optional<PrefValue>(*old) : std::nullopt);
  values_.Put(key, std::move(v));
}

bool PrefStore::ReadyToWrite() {
  if (!failure_.ok()) return false;  // the action is lost already; nothing more may land
  if (!batchOpen_) {
    // The transaction opens at the first write, so an action that writes nothing costs nothing.
    Result<> begun = BeginBatch();
    if (!begun.ok()) {
      failure_ = std::move(begun);
      return false;
    }
    batchOpen_ = true;
  }
  return true;
}

template <class Write>
void PrefStore::WriteLog(Write write) {
  if (depth_ == 0) {
    BeginAction();
    WriteLog(write);
    (void)EndAction();  // likewise
    return;
  }
  if (!ReadyToWrite()) return;
  Result<> r = write();
  if (!r.ok()) failure_ = std::move(r);
}

// A lone append opens the action here rather than in WriteLog, so that the commit's result is
// known before an id is returned. Inside an outer action the id comes back before the commit, and
// the row can still be rolled back.
int64_t PrefStore::AppendHug(const HugLogRow& row) {
  int64_t id = 0;
  bool landed = false;
  const bool lone = depth_ == 0;
  if (lone) BeginAction();
  WriteLog([&] {
    Result<> r = PersistHug(row, &id);
    landed = r.ok();
    return r;
  });
  if (lone && !EndAction().ok()) landed = false;
  return landed ? id : 0;
}

void PrefStore::RemoveHug(int64_t id) {
  WriteLog([&] { return PersistHugRemoval(id); });
}

void PrefStore::ClearHugLog() {
  WriteLog([&] { return PersistHugClear(); });
}

Result<> MemoryPrefStore::PersistHug(const HugLogRow& row, int64_t* id) {
  log_.push_back(row);
  // A restored row keeps its id; a new one (id 0) gets the next.
  if (row.id > 0) nextId_ = std::max(nextId_, row.id + 1);
  // With nextId_ at 1, restoring id 7 moves it to 8, so the next new row gets 8; restoring id 3
  // after that leaves the counter alone.
  log_.back().id = *id = row.id > 0 ? row.id : nextId_++;
  return {};
}

Result<> MemoryPrefStore::PersistHugRemoval(int64_t id) {
  std::erase_if(log_, [id](const HugLogRow& r) { return r.id == id; });
  return {};
}

std::optional<HugLogRow> MemoryPrefStore::FindHug(int64_t id) {
  for (const auto& r : log_)
    if (r.id == id) return r;
  return std::nullopt;
}

std::vector<HugLogPerson> MemoryPrefStore::HugPeople() {
  std::map<std::pair<int32_t, std::string>, HugLogPerson> people;
  for (const auto& r : log_) {
    HugLogPerson& p = people[{r.relationship, r.label}];
    p.relationship = r.relationship;
    p.label = r.label;
    // On equal times the row later in the log wins, so its avatar is the one kept.
    if (r.atMs >= p.lastAtMs) {
      p.lastAtMs = r.atMs;
      p.avatar = r.avatar;
    }
  }
  std::vector<HugLogPerson> out;
  for (auto& [key, p] : people) out.push_back(std::move(p));
  return out;
}

std::vector<HugLogDay> MemoryPrefStore::HugDays(int32_t relationship, const std::string& label) {
  std::map<int64_t, int32_t> days;
  // Whole-number division gives the day: 172,800,005 ms is day 2. Days without a hug get no entry,
  // and the map returns the rest in ascending order.
  for (const auto& r : log_)
    if (r.relationship == relationship && r.label == label) ++days[r.atMs / kMsPerDay];
  std::vector<HugLogDay> out;
  for (const auto& [day, count] : days) out.push_back({day, count});
  return out;
}

std::map<std::string, PrefValue> PrefStore::Sorted() const {
  std::map<std::string, PrefValue> out;
  for (const auto& e : values_) out.emplace(e.key, e.value);
  return out;
}

void PrefStore::BeginAction() { ++depth_; }

Result<> PrefStore::ReplaceAll(std::map<std::string, PrefValue> values,
                               const std::vector<HugLogRow>& hugs) {
  if (depth_ > 0) return SaveFailed(SaveError::Thrown, "a restore cannot run inside an action");
  Result<> r = BeginBatch();
  if (r.ok()) r = EraseAllInBatch();
  if (r.ok()) r = PersistHugClear();
  for (auto it = values.begin(); r.ok() && it != values.end(); ++it)
    r = Persist(it->first, it->second);
  int64_t id = 0;
  for (auto it = hugs.begin(); r.ok() && it != hugs.end(); ++it) r = PersistHug(*it, &id);
  if (r.ok()) r = CommitBatch();
  if (!r.ok()) {
    RollbackBatch();
    return r;
  }
  // The cache changes only after the commit, so a failed restore leaves it as it was.
  values_.Clear();
  for (auto& [key, value] : values) values_.Put(key, std::move(value));
  return {};
}

Result<> PrefStore::BeginActionNow() {
  if (depth_ > 0) {
    ++depth_;
    return {};
  }
  Result<> r = BeginBatch();
  if (!r.ok()) {
    RollbackBatch();
    return r;
  }
  depth_ = 1;
  // The batch is already open, so the first write must not begin another, and the end commits even
  // if nothing was written.
  batchOpen_ = true;
  return {};
}

void PrefStore::FailAction(const std::string& reason) {
  if (depth_ > 0 && failure_.ok()) failure_ = SaveFailed(SaveError::Thrown, reason);
}

void PrefStore::Undo() {
  // Newest first, so the oldest value wins: after 1 -> 2 -> 3 the list holds 1, 2, and going
  // backwards puts 2, then 1.
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    if (it->second) {
      values_.Put(it->first, std::move(*it->second));
    } else {
      values_.Erase(it->first);
    }
  }
}

Result<> PrefStore::EndAction() {
  if (depth_ == 0 || --depth_ > 0) return {};
  // Taking the failure out also clears it, or the next action would be refused from its first
  // write.
  Result<> r = std::exchange(failure_, Result<>{});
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
