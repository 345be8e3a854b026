/*
 * Keeps the user's progress in the preference store, one key per value, and supplies the default
 * for a value not stored yet. Counts, level, difficulty and experience multiplier are also held to
 * a range as they are read. Three lists (miss-you indexes, last used people, unchecked
 * achievements) have a copy in memory: one call loads it, another writes the whole copy back, so a
 * change has to follow a load or it replaces what was stored. The stored end of the week drives
 * the week change, and NullProgress resets the store and the memory copies together.
 */
#include "model/MemoryManager_Core.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "engine/prefs/stored_numbers.h"
#include "engine/runtime.h"
#include "model/ClassCollection.h"
#include "model/Numbers.h"

using kinwell::engine::DateTime;
using kinwell::engine::Now;
using kinwell::engine::Prefs;

// Null until something is wired. The pointer is only borrowed: nothing here deletes it, so the
// object must outlive its use or be unset first.
AppSignals* MemoryManager_Core::signals = nullptr;

// Callers need no null check: until something is wired they get a plain AppSignals, whose calls do
// nothing and whose UseLogs is false.
AppSignals& MemoryManager_Core::Signals() {
  static AppSignals none;
  return signals ? *signals : none;
}

// Memory copies of stored lists, empty until their load call runs.
std::vector<int32_t> MemoryManager_Core::missIndexes;
std::vector<int32_t> MemoryManager_Core::LastRecordedUsedPeople;
std::vector<AchievementSpecified> MemoryManager_Core::achievementsUnchecked;

namespace {

// Owned by sign-in and notifications, reset here with the rest of the progress.
const std::string kIsAuthKey = "IsAuth";
const std::string kAppChannelId = "default_id228";

// Loops over the relationships run from Mom (1) to Daughter (11) and leave out None. They rely on
// the values having no gaps, and a member added after Daughter needs the upper bound moved.
constexpr int32_t kFirstRelationship = static_cast<int32_t>(HugPerson::Mom);
constexpr int32_t kLastRelationship = static_cast<int32_t>(HugPerson::Daughter);

// Reads a stored "," list of decimals. Only the app writes these lists, so a part that is not
// a number is data we did not write: it is skipped with a warning rather than stopping the app.
std::vector<int32_t> ReadIntList(const std::string& key, const std::string& raw,
                                 bool skipEmptySilently) {
  std::vector<int32_t> out;
  // Returning early keeps a list that was never stored from being reported as unreadable.
  if (raw.empty()) return out;
  for (const auto& part : Split(raw, ',')) {
    // An empty part is dropped in either case; the flag only decides whether it may be logged.
    // With the flag set, "3,,x,5" gives 3 and 5 and one warning, for "x".
    if (part.empty() && skipEmptySilently) continue;
    if (auto v = ParseDecimal(part)) {
      out.push_back(*v);
    } else {
      kinwell::engine::Log().Warning(fmt::format(
          "Stored list \"{}\" holds an unreadable part \"{}\" in \"{}\"; skipped", key, part, raw));
    }
  }
  return out;
}

// The cast lets one helper write both plain numbers and enum lists, in the form ReadIntList reads.
template <typename T>
std::string JoinInts(const std::vector<T>& items) {
  return Join(items, ",", [](T v) { return std::to_string(static_cast<int32_t>(v)); });
}

// The member name is part of the key, so renaming a HugPerson member would cut its stored values
// off.
std::string RelationshipKey(const std::string& prefix, HugPerson p) { return prefix + ToString(p); }

// The label is part of the key: two friends with different labels have separate counts, and a
// person without a label has a key ending in "-".
std::string RecentHugsKey(HugPerson p, const std::string& label) {
  return fmt::format("{0}-{1}-{2}", MemoryManager_Core::strRecentHugs, ToString(p), label);
}

// A stored date, or nothing (with a warning naming the key) when the text is not one.
// Keys that use the "none" marker are not warned about it.
std::optional<DateTime> ReadStoredDate(const std::string& key, const std::string& text,
                                       bool noneIsMarker) {
  // The caller picks the fallback for a missing date: the launch dates use now, the week end
  // starts a fresh week.
  auto parsed = DateTime::ParseStored(text);
  if (!parsed && !(noneIsMarker && text == MemoryManager_Core::strNone))
    kinwell::engine::Log().Warning(
        fmt::format("Stored date \"{}\" is not a date: \"{}\"", key, text));
  return parsed;
}

// A stored count: below `lo` (or past the int32 range) is repaired as it is read.
int32_t Count(const std::string& key, int32_t def, int32_t lo = 0) {
  return kinwell::engine::GetIntInRange(Prefs(), key, def, lo, kinwell::engine::kIntMax);
}

}  // namespace

// Key of one field of a stored record: id 12 and component "x" give "12-x". The text overload
// builds the same key from "12", so ids that must not share fields have to differ as texts.
std::string MemoryManager_Core::Merge(int32_t id, const std::string& component) {
  return std::to_string(id) + "-" + component;
}

std::string MemoryManager_Core::Merge(const std::string& id, const std::string& component) {
  return id + "-" + component;
}

// Writes only while the diagnostic log is switched on. Inside this class a bare Log means this
// method, so messages that must appear regardless name the engine's log in full.
void MemoryManager_Core::Log(const std::string& message) {
  if (Signals().UseLogs()) kinwell::engine::Log().Info(message);
}

// Levels start at 1, so a stored 0 or a negative number is repaired to 1.
int32_t MemoryManager_Core::GetCurrentLevel() { return Count(strCurrentLevel, 1, 1); }
void MemoryManager_Core::SetCurrentLevel(int32_t v) { Prefs().SetInt(strCurrentLevel, v); }
int32_t MemoryManager_Core::GetCurrentWeekIndex() { return Count(strCurrentWeekIndex, 0); }
void MemoryManager_Core::SetCurrentWeekIndex(int32_t v) { Prefs().SetInt(strCurrentWeekIndex, v); }
int32_t MemoryManager_Core::GetCurrentGlobalExperience() {
  return Count(strCurrentGlobalExperience, 0);
}
void MemoryManager_Core::SetCurrentGlobalExperience(int32_t v) {
  Prefs().SetInt(strCurrentGlobalExperience, v);
}
int32_t MemoryManager_Core::GetCurrentWeekStarsExperience() {
  return Count(strCurrentWeekStarsExperience, 0);
}
void MemoryManager_Core::SetCurrentWeekStarsExperience(int32_t v) {
  Prefs().SetInt(strCurrentWeekStarsExperience, v);
}
float MemoryManager_Core::GetExperienceMult() {
  // 7 / (days left in the first week + 1): from 1 to 7.
  return kinwell::engine::GetFloatInRange(Prefs(), strCurrentExperienceMultiplier, 1.0f, 1.0f,
                                          7.0f);
}
// Stored as given; the range from 1 to 7 is applied by the getter.
void MemoryManager_Core::SetExperienceMult(float v) {
  Prefs().SetFloat(strCurrentExperienceMultiplier, v);
}

// The cast gives a named member because the stored number is held to 1..3, the values of
// ChosenDifficulty.
ChosenDifficulty MemoryManager_Core::GetCurrentDifficulty() {
  return static_cast<ChosenDifficulty>(GetCurrentDifficultyInt());
}
int32_t MemoryManager_Core::GetCurrentDifficultyInt() {
  return kinwell::engine::GetIntInRange(Prefs(), strCurrentDifficulty, 1, 1, 3);
}
void MemoryManager_Core::SetCurrentDifficulty(ChosenDifficulty d) {
  Prefs().SetInt(strCurrentDifficulty, static_cast<int32_t>(d));
}

int32_t MemoryManager_Core::GetHugTasksCompleted() { return Count(strHugTasksCompleted, 0); }
void MemoryManager_Core::SetHugTasksCompleted(int32_t v) {
  Prefs().SetInt(strHugTasksCompleted, v);
}
int32_t MemoryManager_Core::GetHugTasksFailed() { return Count(strHugTasksFailed, 0); }
void MemoryManager_Core::SetHugTasksFailed(int32_t v) { Prefs().SetInt(strHugTasksFailed, v); }
int32_t MemoryManager_Core::GetWeeksAmountCompleted() { return Count(strWeeksCompleted, 0); }
void MemoryManager_Core::SetWeeksAmountCompleted(int32_t v) {
  Prefs().SetInt(strWeeksCompleted, v);
}
// Read without Count, which would repair -1 to 0. The default -1 lies below the lowest value of
// GetCurrentWeekIndex, so it cannot be mistaken for a real week.
int32_t MemoryManager_Core::GetPassedWeekIndex() { return Prefs().GetInt(strPassedWeekIndex, -1); }
void MemoryManager_Core::SetPassedWeekIndex(int32_t weekIndex) {
  Prefs().SetInt(strPassedWeekIndex, weekIndex);
}
// NullProgress writes the same 300. Change both together, or a reset user and a new one start with
// different amounts.
int32_t MemoryManager_Core::GetCoinsAmount() { return Count(strCoins, 300); }
void MemoryManager_Core::SetCoinsAmount(int32_t v) { Prefs().SetInt(strCoins, v); }
// The default icon 24 is repeated in NullProgress and has to stay equal there.
int32_t MemoryManager_Core::GetSavedPersonIconId() {
  return Prefs().GetInt(strChosenPersonIconId, 24);
}
void MemoryManager_Core::SetSavedPersonIconId(int32_t id) {
  Prefs().SetInt(strChosenPersonIconId, id);
}
// 1 is male and 2 is female; a user who has not chosen reads as 1.
int32_t MemoryManager_Core::GetPersonGender() { return Prefs().GetInt(strChosenGender, 1); }

void MemoryManager_Core::SetPersonGender(int32_t gender) {
  if (gender != 1 && gender != 2)
    kinwell::engine::Log().Error("Recorder wrong person's gender: " + std::to_string(gender));
  Prefs().SetInt(strChosenGender, gender);
  const std::string name = gender == 1 ? "Male" : gender == 2 ? "Female" : std::to_string(gender);
  kinwell::engine::Log().Info(fmt::format("Recorded person's gender: {0}", name));
}

// The raw text, "none" before the first week is recorded. IsWeekOver and HasNewWeekStarted do the
// parsing.
std::string MemoryManager_Core::GetWeekEndDate() {
  return Prefs().GetString(strWeekEndDate, strNone);
}
void MemoryManager_Core::SetWeekEndDate(DateTime d) {
  Prefs().SetString(strWeekEndDate, d.ToStored());
}
// The text is not checked here. One that is no date makes the next HasNewWeekStarted begin a fresh
// week.
void MemoryManager_Core::SetWeekEndDate(const std::string& text) {
  Prefs().SetString(strWeekEndDate, text);
}
std::string MemoryManager_Core::GetLastUsedPeople() {
  return Prefs().GetString(strRecordedLastUsedPeopleForTasks, "");
}
void MemoryManager_Core::SetLastUsedPeople(const std::string& raw) {
  Prefs().SetString(strRecordedLastUsedPeopleForTasks, raw);
}
std::string MemoryManager_Core::GetAllUncheckedAchievements_stringRaw() {
  return Prefs().GetString(strUncheckedAchievements, "");
}
void MemoryManager_Core::SetAllUncheckedAchievements_stringRaw(const std::string& data) {
  Prefs().SetString(strUncheckedAchievements, data);
}
int32_t MemoryManager_Core::HasUncheckedAchievementsRaw() {
  return Prefs().GetInt(strHasUncheckedAchievements, 0);
}
void MemoryManager_Core::SetHasUncheckedAchievementsRaw(int32_t v) {
  Prefs().SetInt(strHasUncheckedAchievements, v);
}
bool MemoryManager_Core::HasUncheckedAchievements() { return HasUncheckedAchievementsRaw() != 0; }
void MemoryManager_Core::SetHasUncheckedAchievements(bool v) {
  SetHasUncheckedAchievementsRaw(v ? 1 : 0);
}

// -1 means no avatar assigned; 0 cannot serve for that, since it is used as an icon id.
int32_t MemoryManager_Core::GetHugPersonAssignedAvatarId(HugPerson p) {
  return Prefs().GetInt(RelationshipKey(strHugPersonLastAvatar, p), -1);
}
void MemoryManager_Core::SetHugPersonAssignedAvatarId(HugPerson p, int32_t id) {
  Prefs().SetInt(RelationshipKey(strHugPersonLastAvatar, p), id);
}
std::string MemoryManager_Core::GetHugPersonLastLabel(HugPerson p) {
  return Prefs().GetString(RelationshipKey(strHugPersonLastLabel, p), "");
}
void MemoryManager_Core::SetHugPersonLastLabel(HugPerson p, const std::string& label) {
  Prefs().SetString(RelationshipKey(strHugPersonLastLabel, p), label);
}
int32_t MemoryManager_Core::GetRecentHugs(HugPerson p, const std::string& label) {
  return Prefs().GetInt(RecentHugsKey(p, label), 0);
}
void MemoryManager_Core::SetRecentHugs(HugPerson p, const std::string& label, int32_t lastHugs) {
  Prefs().SetInt(RecentHugsKey(p, label), lastHugs);
}
// Only an exact 1 counts, so the 0 written by NullProgress makes the channel count as not created.
bool MemoryManager_Core::IsChannelCreated(const std::string& id) {
  return Prefs().GetInt(strChannelCreated + id, 0) == 1;
}
void MemoryManager_Core::SetChannelCreated(const std::string& id) {
  Prefs().SetInt(strChannelCreated + id, 1);
}

// Only looks, unlike IsFirstLaunch, which records the launch. Once that has run, this answers
// false, so ask here first.
bool MemoryManager_Core::IsFirstLaunchPromo() {
  return Prefs().GetString(strFirstLaunchDate, strNone) == strNone;
}

// True once: the call that finds no date stores the present time, and later calls return false
// until NullProgress puts "none" back.
bool MemoryManager_Core::IsFirstLaunch() {
  if (Prefs().GetString(strFirstLaunchDate, strNone) != strNone) {
    kinwell::engine::Log().Info(
        "First launch was: " +
        Prefs().GetString(strFirstLaunchDate, "Error getting first launch string"));
    return false;
  }
  SetFirstLaunchNow();
  kinwell::engine::Log().Info("First launch! Recorder first launch time: " +
                              Prefs().GetString(strFirstLaunchDate, strNone));
  return true;
}

void MemoryManager_Core::SetFirstLaunchNow() {
  Prefs().SetString(strFirstLaunchDate, Now().ToStored());
}

DateTime MemoryManager_Core::GetFirstTimeLaunched() {
  // Before the intro ends nothing is recorded; the first launch is then this one.
  const std::string raw = Prefs().GetString(strFirstLaunchDate, strNone);
  // The fallback is not stored, so until a date is recorded each call returns its own present
  // time.
  return ReadStoredDate(strFirstLaunchDate, raw, true).value_or(Now());
}

// Reading also records: the stored time is replaced by now, so a second call returns the time of
// the first. Call it once per launch and keep the result.
DateTime MemoryManager_Core::GetLastTimeLaunched() {
  const DateTime now = Now();
  // With nothing stored, now is the default, so a first launch shows no time away.
  const std::string raw = Prefs().GetString(strLastDateLaunched, now.ToStored());
  const DateTime last = ReadStoredDate(strLastDateLaunched, raw, false).value_or(now);
  // Must come after the read above, or the previous launch time would be lost. It also replaces an
  // unreadable text, so the warning does not come back.
  SetLastTimeLaunched();
  return last;
}

void MemoryManager_Core::SetLastTimeLaunched() {
  Prefs().SetString(strLastDateLaunched, Now().ToStored());
}

bool MemoryManager_Core::PastWeekEnd(const DateTime& storedEnd, const DateTime& now) {
  // The stored end has whole seconds; a now inside its last second is still that second.
  const DateTime nowWhole(now.Ticks() - now.Ticks() % kinwell::engine::TimeSpan::kTicksPerSecond);
  // With an end of 23:59:59, a now of 23:59:59.7 is cut to 23:59:59 and the week still runs; at
  // 00:00:00 it is over.
  return nowWhole > storedEnd;
}

// Changes nothing, and answers false when no readable end is stored. Ask before HasNewWeekStarted,
// which moves the end forward and so turns the answer to false.
bool MemoryManager_Core::IsWeekOver() {
  const auto end = DateTime::ParseStored(GetWeekEndDate());
  return end && PastWeekEnd(*end, Now());
}

// Answers true once per week, because each true also stores the new end. A caller that ignores the
// result loses that week change.
bool MemoryManager_Core::HasNewWeekStarted() {
  const std::string raw = GetWeekEndDate();
  // An unreadable end counts as none: start counting weeks afresh from this one.
  const auto storedEnd = ReadStoredDate(strWeekEndDate, raw, true);
  // True here means that counting begins, not that an earlier week has ended.
  if (!storedEnd) {
    const DateTime end = ClassCollection::CalculateEndOfThisWeek();
    SetWeekEndDate(end);
    Log("First recording of week time.\n" +
        fmt::format("Recorded end of week: {0}", end.ToLogString()));
    return true;
  }
  const DateTime now = Now();
  // No week ends more than seven days ahead: such an end was written while the clock stood
  // in the future, and the week would not end until that day came round.
  if (*storedEnd > now + kinwell::engine::TimeSpan(7, 0, 0, 0)) {
    // A regular end is at most 6 days 23:59:59 away, as seen from Sunday 00:00:00, so the
    // seven-day bound does not touch it. Only the stored end is corrected; the answer stays false,
    // so the repair does not count as a new week.
    const DateTime end = ClassCollection::CalculateEndOfThisWeek();
    kinwell::engine::Log().Warning(fmt::format(
        "Stored \"{}\" {} is more than seven days ahead; repaired to this week's end {}",
        strWeekEndDate, raw, end.ToStored()));
    SetWeekEndDate(end);
    return false;
  }
  if (!PastWeekEnd(*storedEnd, now)) {
    Log(fmt::format("DateTime.Now {0} is less than recorded endOfWeek {1}", now.ToLogString(),
                    storedEnd->ToLogString()));
    Log("This week continues.");
    return false;
  }
  Log(fmt::format("DateTime.Now {0} is bigger than EndOfWeek {1}", now.ToLogString(),
                  storedEnd->ToLogString()));
  Log("So, new week started!");
  // Worked out from today, not by adding seven days to the old end: after three weeks away the end
  // jumps straight to the current week, and the caller hears of one new week, not three.
  const DateTime end = ClassCollection::CalculateEndOfThisWeek();
  Log(fmt::format("New end of week recorded is: {0}", end.ToLogString()));
  SetWeekEndDate(end);
  return true;
}

// Replaces the list in memory with the stored one, so unsaved changes to it are lost.
void MemoryManager_Core::GetMissNotificationsIndexes() {
  const std::string raw = Prefs().GetString(strMissYouNotifIndex, "");
  Log("Miss notifications indexes: " + raw);
  missIndexes = ReadIntList(strMissYouNotifIndex, raw, /*skipEmptySilently=*/true);
}

// Writes the whole list from memory; without a load first, the stored indexes would be overwritten
// by an empty list.
void MemoryManager_Core::SetMissNotificationsIndexes() {
  Prefs().SetString(strMissYouNotifIndex, JoinInts(missIndexes));
}

// Stored "9,1" gives 9, 1 and then 2 to 8, 10 and 11. Only the list in memory is completed; the
// store changes in PeekLastUsedPerson.
void MemoryManager_Core::GetLastUsedPeopleToList() {
  LastRecordedUsedPeople = ReadIntList(strRecordedLastUsedPeopleForTasks, GetLastUsedPeople(),
                                       /*skipEmptySilently=*/false);
  // Every relationship is always listed; the ones never used follow in their own order.
  for (int32_t r = kFirstRelationship; r <= kLastRelationship; ++r)
    if (std::find(LastRecordedUsedPeople.begin(), LastRecordedUsedPeople.end(), r) ==
        LastRecordedUsedPeople.end())
      LastRecordedUsedPeople.push_back(r);
}

// Moves the person to the front and saves the order. With "9,1" stored, Mom (1) gives "1,9,2,3"
// and so on up to 11.
void MemoryManager_Core::PeekLastUsedPerson(HugPerson last) {
  GetLastUsedPeopleToList();
  const auto value = static_cast<int32_t>(last);
  auto& list = LastRecordedUsedPeople;
  // The old place is removed before the insert below, or the person would be listed twice.
  if (auto at = std::find(list.begin(), list.end(), value); at != list.end()) list.erase(at);
  list.insert(list.begin(), value);
  SetLastUsedPeople(JoinInts(list));
}

// Clearing first keeps a second load from doubling the entries. Numbers are cast without a range
// check, so one without a member name stays in the list and is written back unchanged.
void MemoryManager_Core::GetAllUncheckedAchievements() {
  achievementsUnchecked.clear();
  for (int32_t v : ReadIntList(strUncheckedAchievements, GetAllUncheckedAchievements_stringRaw(),
                               /*skipEmptySilently=*/false))
    achievementsUnchecked.push_back(static_cast<AchievementSpecified>(v));
}

// Writes the whole list from memory, so load it before the first change. The separate "has
// unchecked" flag is not touched and has to be set on its own.
void MemoryManager_Core::UpdateAllUncheckedAchievements() {
  SetAllUncheckedAchievements_stringRaw(JoinInts(achievementsUnchecked));
}

// Puts the progress back to its starting values, in the store and in memory. Apart from the
// difficulty, the numbers written match the defaults of their getters, so a default changed there
// must be changed here too. The chosen gender and the last launch time are not among the keys
// written here.
void MemoryManager_Core::NullProgress() {
  // The in-memory lists go too: a list left filled would be written back by its next change.
  NullTasks();
  tasksAvailableIDs.clear();
  tasks.clear();
  complexTasksIds.clear();
  complexTasks.clear();
  missIndexes.clear();
  LastRecordedUsedPeople.clear();
  achievementsUnchecked.clear();
  Prefs().SetString(strMissYouNotifIndex, "");
  // "none" in these two keys makes IsFirstLaunch answer true again and the next HasNewWeekStarted
  // record a fresh week.
  Prefs().SetString(strFirstLaunchDate, strNone);
  Prefs().SetString(strWeekEndDate, strNone);
  Prefs().SetInt(strChannelCreated + kAppChannelId, 0);
  Prefs().SetInt(strCoins, 300);
  Prefs().SetInt(strCurrentLevel, 1);
  Prefs().SetInt(strCurrentGlobalExperience, 0);
  Prefs().SetInt(strCurrentWeekIndex, 0);
  Prefs().SetInt(strCurrentWeekStarsExperience, 0);
  Prefs().SetInt(strHugTasksCompleted, 0);
  Prefs().SetInt(strHugTasksFailed, 0);
  Prefs().SetInt(strWeeksCompleted, 0);
  Prefs().SetInt(strPassedWeekIndex, -1);
  Prefs().SetString(strComplexTasksStored, "");
  Prefs().SetInt(strChosenPersonIconId, 24);
  // A reset user lands on medium, not on the read default of one star.
  SetCurrentDifficulty(ChosenDifficulty::TwoStars);
  Prefs().SetString(strRecordedLastUsedPeopleForTasks, "");
  NullAssignedIconsToHugPeople();
  // Has to run while the last labels are still stored, as they are needed to find the labelled
  // counts.
  NullRecentHugsRecordedLastPersonsLabels();
  Prefs().SetInt(strHasUncheckedAchievements, 0);
  Prefs().SetString(strUncheckedAchievements, "");
  Prefs().SetInt(kIsAuthKey, -1);
}

// -1 is also the getter's default, so a reset relationship reads like one that never had an
// avatar.
void MemoryManager_Core::NullAssignedIconsToHugPeople() {
  for (int32_t r = kFirstRelationship; r <= kLastRelationship; ++r)
    SetHugPersonAssignedAvatarId(static_cast<HugPerson>(r), -1);
}

// Resets two counts per relationship: the one under its last label and the one without a label.
// With an empty last label both calls write the same key, which does no harm.
void MemoryManager_Core::NullRecentHugsRecordedLastPersonsLabels() {
  for (int32_t r = kFirstRelationship; r <= kLastRelationship; ++r) {
    const auto p = static_cast<HugPerson>(r);
    SetRecentHugs(p, GetHugPersonLastLabel(p), 0);
    SetRecentHugs(p, "", 0);
  }
  // The labels are blanked only after the loop above has used them: once a label is gone, the key
  // of its count can no longer be built.
  for (int32_t r = kFirstRelationship; r <= kLastRelationship; ++r)
    SetHugPersonLastLabel(static_cast<HugPerson>(r), "");
}
