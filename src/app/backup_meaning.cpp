// What a backup's values mean to the app. A document can be well formed and still hold what
// the app never writes (a negative count, a task listed without its fields): such a file is
// refused before it replaces anything, with one line naming the key.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "achievements/MemoryManager_Addon_2_Achievements.h"
#include "app/backup.h"
#include "engine/numbers.h"
#include "model/MemoryManager_Core.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

namespace kinwell::app::backup {
namespace {

using engine::PrefValue;
using StoredPrefs = std::map<std::string, PrefValue>;
constexpr int32_t kStoredIntMax = std::numeric_limits<int32_t>::max();
constexpr float kStoredFloatMax = std::numeric_limits<float>::max();

struct MeaningBad {
  std::string line;
};

[[noreturn]] void RefuseMeaning(std::string line) { throw MeaningBad{std::move(line)}; }

const char* StoredKindName(const PrefValue& v) {
  return v.index() == 0 ? "int" : v.index() == 1 ? "float" : "text";
}

// The value of `key` as the type the app reads it as; absent is nothing, or a problem when
// `why` says what needs it.
template <typename T>
const T* StoredTyped(const StoredPrefs& prefs, const std::string& key, const char* type,
                     const std::string& why = "") {
  auto it = prefs.find(key);
  if (it == prefs.end()) {
    if (!why.empty()) RefuseMeaning(fmt::format("{} but there is no key '{}'", why, key));
    return nullptr;
  }
  const T* v = std::get_if<T>(&it->second);
  if (!v)
    RefuseMeaning(fmt::format("key '{}' is {}, not {}", key, StoredKindName(it->second), type));
  return v;
}

void StoredIntIn(const StoredPrefs& prefs, const std::string& key, int32_t lo, int32_t hi) {
  if (const int32_t* v = StoredTyped<int32_t>(prefs, key, "int"); v && (*v < lo || *v > hi))
    RefuseMeaning(fmt::format("key '{}' is {}, outside {} to {}", key, *v, lo, hi));
}

void StoredFloatIn(const StoredPrefs& prefs, const std::string& key, float lo, float hi) {
  const float* v = StoredTyped<float>(prefs, key, "float");
  if (v && (!std::isfinite(*v) || *v < lo || *v > hi))
    RefuseMeaning(fmt::format("key '{}' is {}, outside {} to {}", key, *v, lo, hi));
}

// The seven fields of a task (a simple task, or a sub-task of `of`), all there, and its hugs
// between none and all it asks for.
void StoredTaskWhole(const StoredPrefs& prefs, int32_t id, const std::string& of) {
  const std::string why = fmt::format("task {} is listed in '{}'", id, of);
  for (const std::string* field :
       {&MM::strHugPersonRaw, &MM::strTaskStartTime, &MM::strTaskExpirationTime, &MM::strTaskName,
        &MM::strTaskNotifID})
    StoredTyped<std::string>(prefs, MM::Merge(id, *field), "text", why);
  const std::string totalKey = MM::Merge(id, MM::strTaskTotalReqProgress);
  const int32_t total = *StoredTyped<int32_t>(prefs, totalKey, "int", why);
  if (total < 1)
    RefuseMeaning(fmt::format("key '{}' is {}, outside 1 to {}", totalKey, total, kStoredIntMax));
  const std::string hugsKey = MM::Merge(id, MM::strTaskCurrProgress);
  const int32_t hugs = *StoredTyped<int32_t>(prefs, hugsKey, "int", why);
  if (hugs < 0 || hugs > total)
    RefuseMeaning(
        fmt::format("key '{}' is {}, outside 0 to {} (the task's hugs)", hugsKey, hugs, total));
}

// A stored id list; parts that are no number are kept by the app as they stand, so only the
// numbers name tasks.
std::vector<int32_t> StoredListedIds(const std::string& raw) {
  std::vector<int32_t> ids;
  if (raw.empty()) return ids;
  for (const auto& part : engine::Split(raw, ','))
    if (auto id = engine::ParseDecimal(part)) ids.push_back(*id);
  return ids;
}

void CheckPrefsMeaning(const StoredPrefs& prefs) {
  // The counts the app reads back, in the ranges it reads them in.
  for (const std::string* key :
       {&MM::strCurrentWeekIndex, &MM::strCurrentGlobalExperience,
        &MM::strCurrentWeekStarsExperience, &MM::strHugTasksCompleted, &MM::strHugTasksFailed,
        &MM::strWeeksCompleted, &MM::strCoins, &MemoryManager_Addon_2_Achievements::strHugsTotal})
    StoredIntIn(prefs, *key, 0, kStoredIntMax);
  StoredIntIn(prefs, MM::strCurrentLevel, 1, kStoredIntMax);
  StoredIntIn(prefs, MM::strCurrentDifficulty, 1, 3);
  StoredFloatIn(prefs, MM::strCurrentExperienceMultiplier, 1.0f, 7.0f);
  using Meter = MemoryManager_Addon_1_Endorphins;
  StoredFloatIn(prefs, Meter::strEndorphinsAmount, 0.0f, kStoredFloatMax);
  StoredFloatIn(prefs, Meter::strEndorphinsAmountOld, 0.0f, kStoredFloatMax);
  StoredFloatIn(prefs, Meter::strEndorphinsCap, Meter::basicEndorphCap, kStoredFloatMax);
  StoredFloatIn(prefs, Meter::strEndorphinsCapOld, Meter::basicEndorphCap, kStoredFloatMax);

  if (const auto* raw = StoredTyped<std::string>(prefs, MM::strTasksStored, "text"))
    for (int32_t id : StoredListedIds(*raw)) StoredTaskWhole(prefs, id, MM::strTasksStored);

  const auto* complexRaw = StoredTyped<std::string>(prefs, MM::strComplexTasksStored, "text");
  if (!complexRaw || complexRaw->empty()) return;
  for (const auto& id : engine::Split(*complexRaw, ',')) {
    if (id.empty()) continue;  // skipped by the app too
    const std::string why =
        fmt::format("complex task '{}' is listed in '{}'", id, MM::strComplexTasksStored);
    for (const std::string* field :
         {&MM::strC_TaskStartTime, &MM::strC_TaskExpirationTime, &MM::strC_TaskName})
      StoredTyped<std::string>(prefs, MM::Merge(id, *field), "text", why);
    const std::string componentsKey = MM::strComplexTaskComponents + id;
    const auto subs = StoredListedIds(*StoredTyped<std::string>(prefs, componentsKey, "text", why));
    if (subs.empty())
      RefuseMeaning(fmt::format("{} but '{}' names no sub-task", why, componentsKey));
    for (int32_t sub : subs) StoredTaskWhole(prefs, sub, componentsKey);
  }
}

}  // namespace

engine::Result<> CheckMeaning(const Contents& contents) {
  try {
    CheckPrefsMeaning(contents.prefs);
    return {};
  } catch (const MeaningBad& bad) {
    return engine::Fail(bad.line);
  }
}

}  // namespace kinwell::app::backup
