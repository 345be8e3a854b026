// The task store half of MemoryManager_Core: loading, saving and expiring tasks.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"

using kinwell::engine::DateTime;
using kinwell::engine::Now;
using kinwell::engine::Prefs;

// Holds the ids of the running simple tasks in stored order. Adding or removing an id writes the
// stored list at once, but `tasks` changes only on a reload, so the two disagree until
// LoadTasksData runs.
std::vector<int32_t> MemoryManager_Core::tasksAvailableIDs;
std::vector<std::shared_ptr<TaskToDo>> MemoryManager_Core::tasks;
std::vector<std::string> MemoryManager_Core::complexTasksIds;
std::vector<std::shared_ptr<ComplexTask>> MemoryManager_Core::complexTasks;

namespace {

// Read back when a progress key is missing. A created task starts at 0, so -1 cannot be mistaken
// for a task without hugs.
constexpr int32_t kNoProgress = -1;

// Parts of "TasksStored" that are not numbers. Only the app writes that list, so such a part
// is data we did not write; it is kept as it stands whenever the list is written back.
std::vector<std::string> unreadableTaskParts;

// Ids whose unreadable deadline was already reported since the last start-up check.
std::set<int32_t> warnedTaskDeadlines;
// Kept apart from the simple set because complex ids are text, and cleared together with it at
// start-up.
std::set<std::string> warnedComplexDeadlines;

void Warn(const std::string& message) { kinwell::engine::Log().Warning(message); }

// Callers count on both bounds being possible results: Draw(0, 9) stands for one decimal digit.
int32_t Draw(int32_t min, int32_t max) {
  return kinwell::engine::Runtime::Current().random->Range(min, max);
}

// Every id whose field keys are in use: running simple tasks and the stored sub-tasks of
// running complex tasks share one key space.
std::unordered_set<int32_t> IdsInUse(const std::vector<std::shared_ptr<TaskToDo>>& pending) {
  // Starts from the id list, not from `tasks`, so an id counts as taken as soon as it is listed,
  // even before its record is loaded. `pending` adds sub-tasks that already have an id but belong
  // to no loaded complex task yet; null entries are passed over.
  std::unordered_set<int32_t> used(MM::tasksAvailableIDs.begin(), MM::tasksAvailableIDs.end());
  for (const auto& ct : MM::complexTasks)
    for (const auto& sub : ct->components) used.insert(sub->taskID);
  for (const auto& sub : pending)
    if (sub) used.insert(sub->taskID);
  return used;
}

// The id list as last written, and the ids it was made from: a task added at the end is one
// id more on the text, not the whole list joined again (100,000 ids are 600 kB of text).
std::vector<int32_t> joinedIds;
std::string joinedText;

void WriteTaskIds() {
  const auto& ids = MM::tasksAvailableIDs;
  if (joinedIds.size() + 1 == ids.size() &&
      std::equal(joinedIds.begin(), joinedIds.end(), ids.begin())) {
    if (!joinedText.empty()) joinedText += ',';
    joinedText += std::to_string(ids.back());
    joinedIds.push_back(ids.back());
  } else if (joinedIds != ids) {
    joinedText = Join(ids, ",", [](int32_t v) { return std::to_string(v); });
    joinedIds = ids;
  }
  if (unreadableTaskParts.empty()) return MM::SetTasks(joinedText);
  std::string raw = joinedText;
  for (const auto& part : unreadableTaskParts) raw += (raw.empty() ? "" : ",") + part;
  MM::SetTasks(raw);
}

void WriteComplexTaskIds() {
  MM::SetComplexTasks(Join(MM::complexTasksIds, ",", [](const std::string& v) { return v; }));
}

// Writes the seven fields under keys that begin with the task's id and leaves the id lists alone.
// Simple tasks and sub-tasks use the same keys, so two records with one id would overwrite each
// other. A field added here must be read in GetTask too.
void WriteTaskFields(const TaskToDo& t) {
  auto& p = Prefs();
  p.SetString(MM::Merge(t.taskID, MM::strHugPersonRaw), t.hugPerson.ToTaskString());
  p.SetString(MM::Merge(t.taskID, MM::strTaskStartTime), t.taskStartTime);
  p.SetString(MM::Merge(t.taskID, MM::strTaskExpirationTime), t.taskExpirationTime);
  p.SetString(MM::Merge(t.taskID, MM::strTaskName), t.taskName);
  p.SetInt(MM::Merge(t.taskID, MM::strTaskCurrProgress), t.currentProgress);
  p.SetInt(MM::Merge(t.taskID, MM::strTaskTotalReqProgress), t.totalReqProgress);
  p.SetString(MM::Merge(t.taskID, MM::strTaskNotifID), t.taskNotifID.ToTaskIdString());
}

// Stores the complex task's own fields, then the list of its sub-task ids, then each sub-task
// under its own number. The id list is what leads GetComplexTask back to the sub-tasks, so it has
// to be written along with them.
void WriteComplexTask(const ComplexTask& t) {
  auto& p = Prefs();
  p.SetString(MM::Merge(t.taskID, MM::strC_TaskStartTime), t.taskStartTime);
  p.SetString(MM::Merge(t.taskID, MM::strC_TaskExpirationTime), t.taskExpirationTime);
  p.SetString(MM::Merge(t.taskID, MM::strC_TaskName), t.taskName);
  MM::SaveComponentIdsForComplexTask(t);
  for (const auto& sub : t.components)
    if (sub) MM::SaveTaskAsComponent(*sub);
}

// The deadline of a running task, or nothing when the stored text is not a date. Such a task
// is neither failed nor dropped: it keeps running, and is reported once per start-up.
template <typename Id>
std::optional<DateTime> Deadline(const std::string& text, const Id& id, std::set<Id>& warned,
                                 const char* kind) {
  // insert() reports true only for an id not yet in the set, so repeated checks of the same task
  // warn once until CheckOverdueTasks clears the set.
  auto parsed = DateTime::ParseStored(text);
  if (!parsed && warned.insert(id).second)
    Warn(fmt::format("Running {} ID:{} has no readable deadline (\"{}\"); it keeps running", kind,
                     id, text));
  return parsed;
}

}  // namespace

// ---- Simple tasks ----

int32_t MemoryManager_Core::GetUniqueTaskID(
    bool forSimpleTask, const std::vector<std::shared_ptr<TaskToDo>>& pendingComponents) {
  if (forSimpleTask) {
    int32_t largest = 0;
    for (int32_t id : tasksAvailableIDs) largest = std::max(largest, id);
    // A sub-task may already own the next number's keys; step past it (no running simple
    // task is above the largest, so only sub-tasks are looked at). Past the largest 32-bit id
    // the search starts again from 1, taking the first id no task uses.
    auto subTaskHas = [](int64_t id) {
      for (const auto& ct : complexTasks)
        for (const auto& sub : ct->components)
          if (sub->taskID == id) return true;
      return false;
    };
    int64_t id = static_cast<int64_t>(largest) + 1;
    while (id <= std::numeric_limits<int32_t>::max() && subTaskHas(id)) ++id;
    if (id > std::numeric_limits<int32_t>::max()) {
      const auto used = IdsInUse({});
      for (id = 1; used.count(static_cast<int32_t>(id)); ++id) {
      }
    }
    return static_cast<int32_t>(id);
  }
  const auto used = IdsInUse(pendingComponents);
  for (;;) {
    const int32_t a = Draw(1, 99999);
    const int32_t b = Draw(0, 9);
    const int32_t c = Draw(0, 99);
    const int32_t candidate = a + b + c;
    if (!used.count(candidate)) return candidate;
  }
}

void MemoryManager_Core::SaveTask(const TaskToDo& taskToSave) {
  // The id is appended without a check for duplicates, so this is for new tasks. Saving a listed
  // task this way would list it twice, and LoadTasksData would then build two records for it;
  // UpdateExistingTask is the call for changes.
  AddTaskToAwailable(taskToSave.taskID);
  WriteTaskFields(taskToSave);
}

void MemoryManager_Core::UpdateExistingTask(const TaskToDo& taskToSave) {
  WriteTaskFields(taskToSave);
}

// Leaves tasksAvailableIDs untouched, so the sub-task does not turn up among the simple tasks. It
// is found again through its parent's component list.
void MemoryManager_Core::SaveTaskAsComponent(const TaskToDo& taskToSave) {
  WriteTaskFields(taskToSave);
}

TaskToDo MemoryManager_Core::GetTask(int32_t id) {
  // Read in the order WriteTaskFields writes, which the store walks fastest; the seven keys
  // share one buffer, as a launch reads every task.
  auto& p = Prefs();
  // The id part of the key is built once and the field name appended to it, which matches the keys
  // WriteTaskFields uses only while Merge puts the id before the name.
  std::string key = Merge(id, "");
  const size_t stem = key.size();
  // Cuts the buffer back to the id and appends the next name. The returned reference is to that
  // one buffer, so each key must be used before the next call changes it.
  auto field = [&](const std::string& name) -> const std::string& {
    key.resize(stem);
    return key += name;
  };
  // Missing fields read as strNone or kNoProgress, so an id without stored data still yields a
  // record, not an error.
  const std::string person = p.GetString(field(strHugPersonRaw), strNone);
  std::string start = p.GetString(field(strTaskStartTime), strNone);
  std::string end = p.GetString(field(strTaskExpirationTime), strNone);
  std::string name = p.GetString(field(strTaskName), strNone);
  const int32_t progress = p.GetInt(field(strTaskCurrProgress), kNoProgress);
  const int32_t total = p.GetInt(field(strTaskTotalReqProgress), kNoProgress);
  const std::string notif = p.GetString(field(strTaskNotifID), strNone);
  return TaskToDo(id, person, std::move(start), std::move(end), std::move(name), progress, total,
                  notif);
}

void MemoryManager_Core::AddTaskToAwailable(int32_t id) {
  tasksAvailableIDs.push_back(id);
  WriteTaskIds();
}

// Removes the first match only and writes the list even if the id was absent. The task's fields
// stay in the store and its record stays in `tasks`, so callers reload afterwards.
void MemoryManager_Core::RemoveTaskFromAwailable(int32_t id) {
  auto at = std::find(tasksAvailableIDs.begin(), tasksAvailableIDs.end(), id);
  if (at != tasksAvailableIDs.end()) tasksAvailableIDs.erase(at);
  WriteTaskIds();
}

bool MemoryManager_Core::IsTaskAwailable(int32_t id) {
  return std::find(tasksAvailableIDs.begin(), tasksAvailableIDs.end(), id) !=
         tasksAvailableIDs.end();
}

std::string MemoryManager_Core::GetTasks() { return Prefs().GetString(strTasksStored, ""); }
void MemoryManager_Core::SetTasks(const std::string& raw) {
  Prefs().SetString(strTasksStored, raw);
}

namespace {
// A long id list is shown by its start and its length: every launch writes this line.
std::string ShortIdList(const std::string& raw) {
  // Looks for the 20th comma. With 20 ids or fewer there is none and the text is returned whole;
  // with 25 ids the first 20 are shown, followed by "... (25 in all)". `cut` ends one past that
  // comma, hence the `cut - 1`.
  constexpr size_t kShown = 20;
  size_t cut = 0;
  for (size_t shown = 0; shown < kShown; ++shown) {
    cut = raw.find(',', cut);
    if (cut == std::string::npos) return raw;
    ++cut;
  }
  const auto total = std::count(raw.begin(), raw.end(), ',') + 1;
  return fmt::format("{}... ({} in all)", raw.substr(0, cut - 1), total);
}
}  // namespace

// Rebuilds the ids from the store and must run before LoadTasksData, which works from them. Both
// lists are cleared first, or a second reload would double the ids and the kept parts. "3,x,,8"
// gives ids 3 and 8, keeps "x" and drops the empty part.
void MemoryManager_Core::GetAvailableTasks() {
  tasksAvailableIDs.clear();
  unreadableTaskParts.clear();
  const std::string raw = GetTasks();
  Log("Raw tasks:" + ShortIdList(raw));
  if (raw.empty()) return;
  for (const auto& part : Split(raw, ',')) {
    if (auto id = ParseDecimal(part)) {
      tasksAvailableIDs.push_back(*id);
      continue;
    }
    Warn(fmt::format("Stored list \"{}\" holds an unreadable part \"{}\" in \"{}\"; skipped",
                     strTasksStored, part, raw));
    // An empty part holds nothing to keep.
    if (!part.empty()) unreadableTaskParts.push_back(part);
  }
}

namespace {
// A reload reads every task again into the records already loaded: cards, the opened complex
// task and the undo bar hold those records, and a fresh copy would leave them one hug behind
// (a later write of either copy loses the other's hugs).
template <typename T, typename Id>
std::unordered_map<Id, std::shared_ptr<T>> LoadedById(const std::vector<std::shared_ptr<T>>& list) {
  std::unordered_map<Id, std::shared_ptr<T>> out;
  for (const auto& t : list)
    if (t) out.emplace(t->taskID, t);
  return out;
}

template <typename T, typename Id>
std::shared_ptr<T> ReuseLoaded(std::unordered_map<Id, std::shared_ptr<T>>& loaded, const Id& id,
                               T fresh) {
  auto it = loaded.find(id);
  if (it == loaded.end()) return std::make_shared<T>(std::move(fresh));
  *it->second = std::move(fresh);
  return it->second;
}
}  // namespace

void MemoryManager_Core::LoadTasksData() {
  auto loaded = LoadedById<TaskToDo, int32_t>(tasks);
  tasks.clear();
  tasks.reserve(tasksAvailableIDs.size());
  for (int32_t id : tasksAvailableIDs) tasks.push_back(ReuseLoaded(loaded, id, GetTask(id)));
}

// The kept parts are dropped as well, otherwise the next WriteTaskIds would put them back into the
// emptied list. The ids in memory remain until GetAvailableTasks runs.
void MemoryManager_Core::NullTasks() {
  unreadableTaskParts.clear();
  SetTasks("");
}

// ---- Complex tasks ----

std::string MemoryManager_Core::GetUniqueComplexTaskID() {
  for (;;) {
    // The digits are joined as text, so leading zeros survive: 0, 4, 0, 1, 7 gives "CTask_04017".
    // An id already listed is drawn again.
    const int32_t d0 = Draw(0, 9), d1 = Draw(0, 9), d2 = Draw(0, 9), d3 = Draw(0, 9),
                  d4 = Draw(0, 9);
    const std::string id = fmt::format("CTask_{0}{1}{2}{3}{4}", d0, d1, d2, d3, d4);
    if (IsComplexTaskAvailable(id)) continue;
    kinwell::engine::Log().Info("Generated random ID for complex task: " + id);
    return id;
  }
}

void MemoryManager_Core::SaveComplexTask(const ComplexTask& taskToSave) {
  // Appends without looking for a duplicate, as SaveTask does; a listed complex task goes through
  // UpdateExistingComplexTask.
  AddComplexTaskToAvailable(taskToSave.taskID);
  WriteComplexTask(taskToSave);
}

void MemoryManager_Core::UpdateExistingComplexTask(const ComplexTask& taskToSave) {
  WriteComplexTask(taskToSave);
}

std::shared_ptr<ComplexTask> MemoryManager_Core::GetComplexTask(const std::string& id) {
  auto& p = Prefs();
  const std::string start = p.GetString(Merge(id, strC_TaskStartTime), strNone);
  const std::string end = p.GetString(Merge(id, strC_TaskExpirationTime), strNone);
  std::string name = p.GetString(Merge(id, strC_TaskName), "");
  const std::string ids = GetComponentIdsFromTask(id);
  auto components = GetComplexTaskComponents(ids);
  if (components.empty()) {
    // Without sub-tasks it can be neither shown nor completed; its stored data stays.
    Warn(fmt::format("Complex task {} has no readable sub-tasks under \"{}\" (\"{}\"); not loaded",
                     id, strComplexTaskComponents + id, ids));
    return nullptr;
  }
  return std::make_shared<ComplexTask>(id, start, end, std::move(components), std::move(name));
}

std::string MemoryManager_Core::GetComponentIdsFromTask(const std::string& complexTaskId) {
  return Prefs().GetString(strComplexTaskComponents + complexTaskId, "");
}

std::vector<std::shared_ptr<TaskToDo>> MemoryManager_Core::GetComplexTaskComponents(
    const std::string& ids) {
  std::vector<std::shared_ptr<TaskToDo>> out;
  if (ids.empty()) return out;
  for (const auto& part : Split(ids, ',')) {
    if (auto id = ParseDecimal(part)) {
      out.push_back(std::make_shared<TaskToDo>(GetTask(*id)));
    } else {
      Warn(fmt::format("Component ids \"{}\" hold an unreadable part \"{}\"; skipped", ids, part));
    }
  }
  return out;
}

void MemoryManager_Core::SaveComponentIdsForComplexTask(const ComplexTask& task) {
  // This key has the name first and the id after it, unlike the Merge keys.
  // GetComponentIdsFromTask and NullComponentIdsFromComplexTask build it the same way and must
  // change together with it.
  Prefs().SetString(strComplexTaskComponents + task.taskID, task.GetComponenstIds());
}

// Clears only the list; the sub-tasks' own fields stay stored. With no component ids
// GetComplexTask returns null, so the next load leaves this task out.
void MemoryManager_Core::NullComponentIdsFromComplexTask(const std::string& complexTaskId) {
  Prefs().SetString(strComplexTaskComponents + complexTaskId, "");
}

void MemoryManager_Core::AddComplexTaskToAvailable(const std::string& id) {
  complexTasksIds.push_back(id);
  WriteComplexTaskIds();
}

void MemoryManager_Core::RemoveComplexTaskFromAvailable(const std::string& id) {
  auto at = std::find(complexTasksIds.begin(), complexTasksIds.end(), id);
  if (at != complexTasksIds.end()) complexTasksIds.erase(at);
  WriteComplexTaskIds();
}

bool MemoryManager_Core::IsComplexTaskAvailable(const std::string& id) {
  return std::find(complexTasksIds.begin(), complexTasksIds.end(), id) != complexTasksIds.end();
}

std::string MemoryManager_Core::GetComplexTasks() {
  return Prefs().GetString(strComplexTasksStored, "");
}
void MemoryManager_Core::SetComplexTasks(const std::string& raw) {
  Prefs().SetString(strComplexTasksStored, raw);
}

// Any part that is not empty is accepted as an id, since complex ids are text. An empty part is
// not remembered and disappears the next time the list is written.
void MemoryManager_Core::GetAvailableComplexTasks() {
  complexTasksIds.clear();
  const std::string raw = GetComplexTasks();
  if (raw.empty()) return;
  for (const auto& part : Split(raw, ',')) {
    if (part.empty()) {
      Warn(fmt::format("Stored list \"{}\" holds an empty part in \"{}\"; skipped",
                       strComplexTasksStored, raw));
      continue;
    }
    complexTasksIds.push_back(part);
  }
}

void MemoryManager_Core::LoadComplexTasksData() {
  auto loaded = LoadedById<ComplexTask, std::string>(complexTasks);
  complexTasks.clear();
  complexTasks.reserve(complexTasksIds.size());
  for (const auto& id : complexTasksIds) {
    auto task = GetComplexTask(id);
    if (!task) continue;
    auto it = loaded.find(id);
    if (it == loaded.end()) {
      complexTasks.push_back(std::move(task));
      continue;
    }
    // Its sub-tasks are the rows' records: they keep theirs too.
    auto subs = LoadedById<TaskToDo, int32_t>(it->second->components);
    for (auto& sub : task->components) {
      const int32_t subId = sub->taskID;
      sub = ReuseLoaded(subs, subId, std::move(*sub));
    }
    *it->second = std::move(*task);
    complexTasks.push_back(it->second);
  }
}

void MemoryManager_Core::NullComplexTasks() { SetComplexTasks(""); }

int32_t MemoryManager_Core::CreateUniqueIDForCTaskComponent(
    const std::string& CTaskID, const std::vector<std::shared_ptr<TaskToDo>>& pendingComponents) {
  // Read from the store, so the parent's saved sub-task ids are avoided even when the parent is
  // not among the loaded complex tasks.
  const auto own = Split(GetComponentIdsFromTask(CTaskID), ',');
  const auto used = IdsInUse(pendingComponents);
  for (;;) {
    // Digits run from 1 to 9, so ids lie between 11111 and 99999 without a zero. The text and its
    // number therefore always correspond, which the text comparison with `own` relies on, and five
    // digits always parse.
    const int32_t d0 = Draw(1, 9), d1 = Draw(1, 9), d2 = Draw(1, 9), d3 = Draw(1, 9),
                  d4 = Draw(1, 9);
    const std::string text = fmt::format("{0}{1}{2}{3}{4}", d0, d1, d2, d3, d4);
    if (std::find(own.begin(), own.end(), text) != own.end()) continue;
    const int32_t id = *ParseDecimal(text);
    if (!used.count(id)) return id;
  }
}

// ---- Both kinds ----

void MemoryManager_Core::UpdateAllTasks() {
  // For each kind the ids are read before the records, because the loaders walk the id lists. All
  // record pointers in both lists are replaced.
  GetAvailableTasks();
  LoadTasksData();
  GetAvailableComplexTasks();
  LoadComplexTasksData();
}

void MemoryManager_Core::UpdateTasks() {
  GetAvailableTasks();
  LoadTasksData();
}

void MemoryManager_Core::UpdateComplexTasks() {
  GetAvailableComplexTasks();
  LoadComplexTasksData();
}

void MemoryManager_Core::CheckOverdueTasks(bool startUp) {
  // A start-up check: unreadable deadlines are reported afresh from here.
  if (startUp) {
    warnedTaskDeadlines.clear();
    warnedComplexDeadlines.clear();
  }
  const DateTime now = Now();
  // Ids are gathered first and removed after the loop, because the reload replaces the very list
  // being walked.
  std::vector<int32_t> expired;
  for (const auto& task : tasks) {
    const auto deadline =
        Deadline(task->taskExpirationTime, task->taskID, warnedTaskDeadlines, "task");
    // A task expires only after its deadline has passed; at exactly that moment it still runs.
    if (!deadline || now <= *deadline) continue;
    expired.push_back(task->taskID);
    kinwell::engine::Log().Info(
        fmt::format("Found expired task! ID:{0} Removing it from list", task->taskID));
    SetHugTasksFailed(GetHugTasksFailed() + 1);
  }
  if (!expired.empty()) {
    for (int32_t id : expired) RemoveTaskFromAwailable(id);
    // Reloads only when something expired, so otherwise the records others may hold stay the
    // current ones.
    UpdateAllTasks();
  }
  CheckOverdueComplexTasks();
}

void MemoryManager_Core::CheckOverdueComplexTasks() {
  const DateTime now = Now();
  std::vector<std::string> expired;
  for (const auto& task : complexTasks) {
    const auto deadline =
        Deadline(task->taskExpirationTime, task->taskID, warnedComplexDeadlines, "complex task");
    if (!deadline || now <= *deadline) continue;
    expired.push_back(task->taskID);
    kinwell::engine::Log().Info("Found expired complex task! ID:" + task->taskID +
                                " Removing it from list");
    // One failure is counted for the complex task as a whole, however many sub-tasks it has.
    SetHugTasksFailed(GetHugTasksFailed() + 1);
  }
  if (!expired.empty()) {
    for (const auto& id : expired) RemoveComplexTaskFromAvailable(id);
    // Only the complex lists are read again; the simple task records are left as they are.
    GetAvailableComplexTasks();
    LoadComplexTasksData();
  }
}
