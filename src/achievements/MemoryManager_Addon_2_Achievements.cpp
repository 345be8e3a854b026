/*
 * Turns the app's counters into stored unlock flags and passes unlocks and steps on to the game
 * services. A check compares a value with its thresholds and calls a setter; the setter goes
 * through StoreFlag, which marks the achievement unseen, reports it, writes the flag and asks the
 * panel to redraw. The streak check works from two stored dates instead and is not part of
 * CheckAchievements. Flags, dates and the raw type list live in preferences, so collectedTypes is
 * a working copy that GetCollectedTypes must reload before it is relied on.
 */
#include "achievements/MemoryManager_Addon_2_Achievements.h"

#include <algorithm>

#include <fmt/format.h>

#include "achievements/AchievementsCatalogue.h"
#include "achievements/AchievementsHelper.h"
#include "achievements/AchievementsManager.h"
#include "engine/prefs/stored_numbers.h"
#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"

using kinwell::engine::DateTime;
using kinwell::engine::Prefs;
using Ach = MemoryManager_Addon_2_Achievements;

// Each of these tables needs at least three entries, because StagedCheck reads indexes 0 to 2
// without a size check.
const std::vector<float> Ach::endorphinsAmountLevels = {250.0f, 750.0f, 1500.0f};
const std::vector<int32_t> Ach::passedWeekLevels = {1, 3, 7};
const std::vector<int32_t> Ach::completedTasksLevels = {5, 35, 100};
const std::vector<int32_t> Ach::hugsCommitedLevels = {50, 125, 350};
// Also serves as the step totals that IncrementalSteps returns for the level stages, so a change
// here moves both the unlock and the reported total.
const std::vector<int32_t> Ach::levelsReachedLevels = {2, 5, 10};
// In-memory copy of the "|"-separated list stored under strHugAllTypesAchievementRaw.
std::vector<HugPerson> Ach::collectedTypes;

namespace {

void AlwaysLog(const std::string& line) { kinwell::engine::Log().Info(line); }

void ShowFloating(const std::string& text) { MemoryManager_Core::Signals().FloatingText(text); }

// Stage 2 of "EndorphinsAchievement" is stored under "EndorphinsAchievement2". Changing this form
// would orphan flags that are already saved.
std::string StageKey(const std::string& word, int level) { return word + std::to_string(level); }

// Stage 1..3 of a staged achievement to its member; other stage numbers have none.
std::optional<AchievementSpecified> StageMember(AchievementSpecified first, int level) {
  // The cast below relies on the three stages of a group having consecutive enum values: with
  // first = PassedWeeks_1 and level 3 it adds 2.
  if (level < 1 || level > 3) return std::nullopt;
  return static_cast<AchievementSpecified>(static_cast<int32_t>(first) + level - 1);
}

// Only 1 is unlocked: a stored flag the app did not write (-7, 2) counts as locked
// everywhere, so the checks unlock it and the panel and the reports agree.
bool Unlocked(int flag) { return flag == 1; }

// The unlock steps shared by every setter; a value of 0 is only stored. An unlock redraws
// the panel at once, whatever path it came by (a sign-in answer, a restore, a check).
void StoreFlag(const std::string& key, int value, std::optional<AchievementSpecified> type) {
  // This runs for each positive value, even when the flag is already 1, so the checks test
  // Unlocked first to avoid announcing and reporting the same unlock again.
  if (value > 0) {
    Ach::OnAchievementRecievedCallback();
    if (type) Ach::AddAchievementToUnchecked(*type);
  }
  // Written before the redraw signal, so a listener that reads the flag while redrawing finds the
  // new value. During the two calls above, the flag still holds its old one.
  Prefs().SetInt(key, value);
  if (value > 0) MemoryManager_Core::Signals().AchievementItemsChanged();
}

// Counter is deduced from both the value and the table, so the two must have the same type. The
// format text receives the stage as {0} and the threshold as {1}.
template <typename Counter, typename Getter, typename Setter>
void StagedCheck(Counter counter, const std::vector<Counter>& levels, Getter get, Setter set,
                 const char* textFormat) {
  // All stages are tried, so a counter that jumps ahead unlocks several in one pass: 40 completed
  // tasks against {5, 35, 100} unlock stages 1 and 2 and leave 3 locked.
  for (int stage = 1; stage <= 3; ++stage) {
    const Counter threshold = levels[stage - 1];
    if (counter >= threshold && !Unlocked(get(stage))) {
      set(stage, 1);
      // The format comes in as a parameter, not a compile-time constant, which is why fmt needs
      // the runtime wrapper.
      ShowFloating(fmt::format(fmt::runtime(textFormat), stage, threshold));
    }
  }
}

// Writes the text form that DaysFrom and the other readers parse with ParseStored; the time of day
// is dropped first.
std::string StoredDay(DateTime day) { return day.Date().ToStored(); }

// Whole days between two stored days; nullopt when the text is not a stored date.
std::optional<int> DaysFrom(const std::string& stored, DateTime today) {
  // The result is negative when the stored day lies after today, for instance once the device
  // clock has been set back.
  auto from = DateTime::ParseStored(stored);
  if (!from) return std::nullopt;
  return (today - from->Date()).Days();
}

void ReportStreakSteps(int steps) {
  Ach::CustomAchievementIncrementalReport(AchievementSpecified::LogIntoApp7days, steps);
}

// Makes today both the first and the last day of the row, so the row has length one. It reports no
// step itself; the caller decides on that.
void StartStreak(DateTime today) {
  Ach::SetLastDayEntryChecked(today);
  Ach::SetFirstDay7DaysInRowChievement(today);
}

}  // namespace

// The final signal is sent even if nothing was unlocked, so the panel also picks up changed
// counters. An unlock inside a check has already sent its own.
void Ach::CheckAchievements() {
  Sub_CheckEndorphinsAchievement();
  Sub_CheckPassedWeeksAchievement();
  Sub_CheckCompletedTasksAchievement();
  Sub_CheckCommitedHugsAchievement();
  Sub_CheckPassedLevelsAchievement();
  Sub_Spec_CheckHugAllTypesAchievement();
  MemoryManager_Core::Signals().AchievementItemsChanged();
}

void Ach::Sub_CheckEndorphinsAchievement() {
  StagedCheck(MemoryManager_Addon_1_Endorphins::GetCurrentEndorphinsAmount(),
              endorphinsAmountLevels, GetEndorphinsAchievement, SetEndorphinsAchievement,
              "Passed endorphins achievement lvl {0}: get {1} endorphins");
}

void Ach::Sub_CheckPassedWeeksAchievement() {
  StagedCheck(MemoryManager_Core::GetWeeksAmountCompleted(), passedWeekLevels,
              GetPassedWeeksAchievement, SetPassedWeeksAchievement,
              "Passed Successful-Weeks achievement lvl {0}: pass {1} weeks successfully");
}

void Ach::Sub_CheckCompletedTasksAchievement() {
  StagedCheck(MemoryManager_Core::GetHugTasksCompleted(), completedTasksLevels,
              GetCompletedTasksAchievement, SetCompletedTasksAchievement,
              "Passed Completed tasks achievement lvl {0}: complete {1} tasks successfully");
}

void Ach::Sub_CheckCommitedHugsAchievement() {
  StagedCheck(GetHugsTotal(), hugsCommitedLevels, GetHugsCommitedAchievement,
              SetHugsCommitedAchievement,
              "Passed hugs commited achievement lvl {0}: commit {1} hugs");
}

void Ach::Sub_CheckPassedLevelsAchievement() {
  StagedCheck(MemoryManager_Core::GetCurrentLevel(), levelsReachedLevels,
              GetLevelsReachedAchievement, SetLevelsReachedAchievement,
              "Passed reached levels achievement lvl {0}: reach level {1}");
}

void Ach::Sub_Spec_CheckHugAllTypesAchievement() {
  // Reloads the working list from preferences, because IsAllHugTypesCollected looks only at
  // memory.
  GetCollectedTypes();
  if (IsAllHugTypesCollected() && !Unlocked(GetHugAllTypesAchievement())) {
    SetHugAllTypesAchievement(1);
    ShowFloating("Passed Get All Hug Types achievement");
  }
}

// Advances the seven-day row by at most one day per calendar day. The outcome depends on the gap
// since the last counted day: no readable day starts a row, 0 changes nothing, 1 extends the row,
// 2 or more restarts it, and a negative gap is ignored. Once the flag is unlocked the dates are no
// longer touched.
void Ach::Sub_Spec_LogIntoAppAchievement() {
  AlwaysLog("Checking log_in achievement");
  if (Unlocked(GetEnterWeekInARowAchievement())) {
    MemoryManager_Core::Log(
        "(7 DAYS IN A ROW CHECK) nothing here, achievement for 7 days in a row entry is already "
        "gained");
    MemoryManager_Core::Log("But just in case send it being full to the services");
    ReportStreakSteps(7);
    return;
  }
  // Working with dates without a time makes the gap count calendar days: a launch at 23:50
  // followed by one at 00:10 gives 1, not 0.
  const DateTime today = kinwell::engine::Now().Date();
  const std::string last = GetLastDayEntryChecked();
  std::optional<int> gap;
  if (last != MemoryManager_Core::strNone) {
    // A failed parse leaves gap empty, so unreadable text and strNone both take the restart branch
    // below.
    gap = DaysFrom(last, today);
    // Only this front writes the day; a text it cannot read restarts the row like "none".
    if (!gap)
      kinwell::engine::Log().Warning(
          fmt::format("\"{}\" holds \"{}\", which is not a stored date; starting the row again",
                      strLastDayEntryChecked, last));
  }
  if (!gap) {
    // The dates are recorded before the loaded progress is looked at, so the row starts even when
    // the services have no entry to offer.
    StartStreak(today);
    // The local record may be new while the services already hold progress, so the first step is
    // sent only if the loaded entry shows none. A missing entry sends nothing.
    const auto* loaded =
        AchievementsHelper::GetAchievementBySpecType(AchievementSpecified::LogIntoApp7days);
    if (!loaded) {
      AlwaysLog(
          "Sorry, achievement equals null so we can't know whether we should increment it or now");
    } else if (loaded->percentCompleted <= 0) {
      AlwaysLog(
          "7 days in a row achievement - 0 percent progress detected, so, going to increment "
          "it since it's the first day");
      ReportStreakSteps(1);
    } else {
      AlwaysLog(fmt::format(
          "7 days in a row achievement already has {0} percent progress, not going to increment it",
          loaded->percentCompleted));
    }
    AlwaysLog(
        "(7 DAYS IN A ROW CHECK) lastDayEntryCheckedDate was 'none', so recorded "
        "lastDayEntryCheckedDate - today");
    return;
  }
  if (*gap == 0) {
    MemoryManager_Core::Log("(7 DAYS IN A ROW CHECK) didn't pass even a day since last launch");
    return;
  }
  // A whole day was missed: last counted on the 3rd and opened on the 5th gives 2. The new row
  // begins today, and no step is reported on this path.
  if (*gap >= 2) {
    MemoryManager_Core::Log(
        "(7 DAYS IN A ROW CHECK) dropping recording row and starting achievement again");
    StartStreak(today);
    return;
  }
  // The last counted day is in the future. Both dates stay as they are, so counting resumes once
  // the calendar has passed that day.
  if (*gap < 0) return;
  MemoryManager_Core::Log(
      "(7 DAYS IN A ROW CHECK) just a next day started, so have to check row completion and if "
      "didn't passed yet, record today as last entry");
  auto first = DateTime::ParseStored(GetFirstDay7DaysInRowChievement());
  // A row without a readable first day starts again today; without the repair every later
  // day would count as the row's second one.
  if (!first) {
    kinwell::engine::Log().Warning(
        fmt::format("\"{}\" holds \"{}\", which is not a stored date; the row starts again today",
                    strFirstDay7DaysInRowAchievement, GetFirstDay7DaysInRowChievement()));
    // Store the repaired day as well as using it, so that tomorrow's check measures from the same
    // start.
    SetFirstDay7DaysInRowChievement(today);
    first = today;
  }
  const DateTime rowStart = first->Date();
  const int row = (today - rowStart).Days();
  // Six days of difference make seven counted days: a row begun on the 1st completes on the 7th,
  // since 7 - 1 = 6.
  if (row >= 6) {
    // The setter also sends the seven steps through AddAchievementToUnchecked, so this branch
    // reports none itself. The last day need not move, because the flag ends later checks at the
    // top.
    SetEnterWeekInARowAchievement(1);
    ShowFloating("Passed 7 days in a row achievement!");
    MemoryManager_Core::Log("(7 DAYS IN A ROW CHECK) Passed 7 days in a row achievement!");
    return;
  }
  // Moving the last day is what makes a second launch today see a gap of 0 and keeps the step
  // below from being sent twice.
  SetLastDayEntryChecked(today);
  MemoryManager_Core::Log("(7 DAYS IN A ROW CHECK) Moved last day check to next day");
  MemoryManager_Core::Log(fmt::format("Days in a row: {0}", (today - rowStart).ToString()));
  ReportStreakSteps(1);
}

// Works on the list in memory, so GetCollectedTypes must have filled it beforehand. With "1|2"
// stored but an empty list, adding 3 would save just "3".
void Ach::AddCollectedHugTypeForAchievement(HugPerson newType) {
  if (std::find(collectedTypes.begin(), collectedTypes.end(), newType) != collectedTypes.end()) {
    MemoryManager_Core::Log(fmt::format(
        "That type ({0}) is already contained within collectedTypes", ToString(newType)));
    return;
  }
  collectedTypes.push_back(newType);
  // Save before checking: CheckAchievements clears the list and rebuilds it from this text, so an
  // unsaved type would be lost.
  SetHugAllTypesAchievementRaw(Join(
      collectedTypes, "|", [](HugPerson p) { return std::to_string(static_cast<int32_t>(p)); }));
  CheckAchievements();
}

std::string Ach::GetCollectedTypes() {
  // Cleared first, so repeated calls don't pile up duplicates and an empty stored text really
  // leaves an empty list.
  collectedTypes.clear();
  const std::string raw = GetHugAllTypesAchievementRaw();
  MemoryManager_Core::Log("Raw used hug types:" + raw);
  if (raw.empty()) {
    MemoryManager_Core::Log("rawTypes is empty: " + raw);
    return raw;
  }
  for (const auto& part : Split(raw, '|')) {
    // An unreadable part costs only itself; the remaining parts are still loaded.
    if (auto v = ParseDecimal(part)) {
      collectedTypes.push_back(static_cast<HugPerson>(*v));
    } else {
      kinwell::engine::Log().Warning(
          fmt::format("\"{}\" holds an unreadable part \"{}\" in \"{}\"; skipped",
                      strHugAllTypesAchievementRaw, part, raw));
    }
  }
  return raw;
}

// Walks the enum values from Mom to Daughter, so a type added between them becomes required, while
// one placed outside that range is not. Duplicates or unknown values in the list do not affect the
// answer.
bool Ach::IsAllHugTypesCollected() {
  for (int32_t r = static_cast<int32_t>(HugPerson::Mom);
       r <= static_cast<int32_t>(HugPerson::Daughter); ++r)
    if (std::find(collectedTypes.begin(), collectedTypes.end(), static_cast<HugPerson>(r)) ==
        collectedTypes.end())
      return false;
  return true;
}

// Maps the enum's numeric value to a group and stage, so the order of AchievementSpecified
// matters: 7 falls in 6..8 and becomes completed tasks stage 7 - 5 = 2.
// GetAchievementValueBySpecificType repeats the same ranges and must be changed together with
// this.
void Ach::UpdateAchievementBySpecificType(AchievementSpecified achSpec, int value) {
  const int v = static_cast<int>(achSpec);
  if (v >= 0 && v <= 2) return SetEndorphinsAchievement(v + 1, value);
  if (v >= 3 && v <= 5) return SetPassedWeeksAchievement(v - 2, value);
  if (v >= 6 && v <= 8) return SetCompletedTasksAchievement(v - 5, value);
  if (v >= 9 && v <= 11) return SetHugsCommitedAchievement(v - 8, value);
  if (v >= 12 && v <= 14) return SetLevelsReachedAchievement(v - 11, value);
  // This achievement and the seven-day one are stored as 1 whatever value is passed.
  if (achSpec == AchievementSpecified::HugAllTypes) return SetHugAllTypesAchievement(1);
  if (achSpec == AchievementSpecified::LogIntoApp7days) return SetEnterWeekInARowAchievement(1);
  AlwaysLog(fmt::format("Unknown type: {0}", ToString(achSpec)));
}

int Ach::GetAchievementValueBySpecificType(AchievementSpecified achSpec) {
  const int v = static_cast<int>(achSpec);
  if (v >= 0 && v <= 2) return GetEndorphinsAchievement(v + 1);
  if (v >= 3 && v <= 5) return GetPassedWeeksAchievement(v - 2);
  if (v >= 6 && v <= 8) return GetCompletedTasksAchievement(v - 5);
  if (v >= 9 && v <= 11) return GetHugsCommitedAchievement(v - 8);
  if (v >= 12 && v <= 14) return GetLevelsReachedAchievement(v - 11);
  if (achSpec == AchievementSpecified::HugAllTypes) return GetHugAllTypesAchievement();
  if (achSpec == AchievementSpecified::LogIntoApp7days) return GetEnterWeekInARowAchievement();
  AlwaysLog(fmt::format("Unknown type: {0}", ToString(achSpec)));
  // Differs from both flag values, so a caller can tell an unknown type from a locked one;
  // IsUnlocked treats it as locked.
  return -1;
}

// An id without a catalogue entry is logged and changes nothing. A known one goes through the
// normal setter, so a positive value has all the effects of an unlock.
void Ach::UpdateAchievementByID(const std::string& id, int progress) {
  const auto type = GetAchievementSpecTypeById(id);
  if (type == AchievementSpecified::None) {
    AlwaysLog("By following id [" + id + "] was not defined AchievementSpecified type");
    return;
  }
  UpdateAchievementBySpecificType(type, progress);
}

int Ach::GetAchievementValueByID(const std::string& id) {
  const auto type = GetAchievementSpecTypeById(id);
  if (type == AchievementSpecified::None) {
    AlwaysLog("By following id [" + id + "] was not defined AchievementSpecified type");
    return -1;
  }
  return GetAchievementValueBySpecificType(type);
}

// Returns the first catalogue match, or an empty string, which the reporting methods take as a
// reason to send nothing.
std::string Ach::GetAchievementIdBySpecType(AchievementSpecified specType) {
  for (const auto& e : AchievementsCatalogue::Current())
    if (e.specified == specType) return e.uniKey;
  return "";
}

AchievementSpecified Ach::GetAchievementSpecTypeById(const std::string& id) {
  for (const auto& e : AchievementsCatalogue::Current())
    if (e.uniKey == id) return e.specified;
  return AchievementSpecified::None;
}

// Sends steps without touching local flags or dates. It does nothing beyond a log line for an
// unlisted achievement, and nothing at all while no reporter is set.
void Ach::CustomAchievementIncrementalReport(AchievementSpecified specifiedAchievement,
                                             int progress) {
  const std::string id = GetAchievementIdBySpecType(specifiedAchievement);
  if (id.empty()) {
    AlwaysLog("Couldn't get achievement id of " + ToString(specifiedAchievement));
    return;
  }
  if (auto* reporter = AchievementsManager::Reporter())
    reporter->SendProgresIncremental(id, progress);
}

void Ach::AddAchievementToUnchecked(AchievementSpecified achSpec) {
  // A reference to the shared list and not a copy, so the search sees whatever the next call
  // changes and push_back alters the list that is then saved.
  auto& unchecked = MemoryManager_Core::achievementsUnchecked;
  MemoryManager_Core::GetAllUncheckedAchievements();
  if (std::find(unchecked.begin(), unchecked.end(), achSpec) == unchecked.end()) {
    unchecked.push_back(achSpec);
    MemoryManager_Core::UpdateAllUncheckedAchievements();
  }

  // The unseen mark is already saved here, so a missing id or reporter stops only the report and
  // not the badge in the app.
  const std::string id = GetAchievementIdBySpecType(achSpec);
  if (id.empty()) {
    AlwaysLog("Achievement id equals ''.");
    return;
  }
  // Level achievements are reported by the level progress itself.
  if (achSpec == AchievementSpecified::LevelsReached_1 ||
      achSpec == AchievementSpecified::LevelsReached_2 ||
      achSpec == AchievementSpecified::LevelsReached_3)
    return;

  AchievementsManager* reporter = AchievementsManager::Reporter();
  if (!reporter) return;
  // The streak is an incremental achievement, so it is completed with its full count of seven
  // steps; the others here are sent as complete in one call.
  if (achSpec == AchievementSpecified::LogIntoApp7days) reporter->SendProgresIncremental(id, 7);
  else reporter->SendProgresFull(id);
}

// Writes preferences directly instead of through the setters and sends no signal, so an open panel
// is not told. The in-memory list is cleared too, or the next added type would save the old ones
// again.
void Ach::NullAchievements() {
  for (int stage = 1; stage <= 3; ++stage) {
    for (const auto* word :
         {&strEndorphinsAchievement, &strPassedWeeksAchievement, &strCompletedTasksAchievement,
          &strHugsCommitedAchievement, &strLevelsReachedAchievement})
      Prefs().SetInt(StageKey(*word, stage), 0);
  }
  Prefs().SetInt(strHugsTotal, 0);
  Prefs().SetInt(strHugAllTypesAchievement, 0);
  Prefs().SetInt(strEnterWeekInARowAchievement, 0);
  Prefs().SetString(strHugAllTypesAchievementRaw, "");
  // The first day of the row can stay as it is: with the last day at strNone, the next streak
  // check calls StartStreak, which overwrites both.
  Prefs().SetString(strLastDayEntryChecked, MemoryManager_Core::strNone);
  collectedTypes.clear();
}

bool Ach::IsUnlocked(AchievementSpecified achSpec) {
  return Unlocked(GetAchievementValueBySpecificType(achSpec));
}

// Sets steps and total only when it returns true; on false the caller's variables are unchanged.
bool Ach::IncrementalSteps(AchievementSpecified achSpec, int& steps, int& total) {
  const int v = static_cast<int>(achSpec);
  if (v >= static_cast<int>(AchievementSpecified::LevelsReached_1) &&
      v <= static_cast<int>(AchievementSpecified::LevelsReached_3)) {
    // Level 1 is the first step, sent when the intro ends; each level-up is one more.
    total = levelsReachedLevels[v - static_cast<int>(AchievementSpecified::LevelsReached_1)];
    const int level = MemoryManager_Core::GetCurrentLevel();
    // During the first-launch intro the current level's step has not been sent yet, so it is left
    // out: level 4 of 5 gives 4 steps, or 3 in the intro. The clamp holds level 12 at a total of
    // 10.
    steps = std::clamp(MemoryManager_Core::IsFirstLaunchPromo() ? level - 1 : level, 0, total);
    return true;
  }
  if (achSpec != AchievementSpecified::LogIntoApp7days) return false;
  total = 7;
  // An unlocked streak counts as complete whatever the dates say, because the unlocking day is
  // never written as the last day and they would give one day too few.
  if (Unlocked(GetEnterWeekInARowAchievement())) {
    steps = total;
    return true;
  }
  // The days of the running row, its first and its last counted day included.
  const auto first = DateTime::ParseStored(GetFirstDay7DaysInRowChievement());
  const auto last = DateTime::ParseStored(GetLastDayEntryChecked());
  // A row from the 1st to the 3rd gives 2 + 1 = 3 steps. If either date can't be read there is no
  // row, so the result is 0.
  steps = first && last ? std::clamp((last->Date() - first->Date()).Days() + 1, 0, total) : 0;
  return true;
}

void Ach::OnAchievementRecievedCallback() {
  // Set before the signal, so that listeners asking for the flag already find it true.
  MemoryManager_Core::SetHasUncheckedAchievements(true);
  MemoryManager_Core::Signals().AchievementsUnchecked();
}

// Generates the getter and setter of one staged achievement. A flag that was never stored reads as
// 0, locked; the setter passes no member for a level outside 1..3, so such a value is stored
// without being listed or reported.
#define KINWELL_STAGED(Name, word, first)                                            \
  int Ach::Get##Name(int level) { return Prefs().GetInt(StageKey(word, level), 0); } \
  void Ach::Set##Name(int level, int value) {                                        \
    StoreFlag(StageKey(word, level), value, StageMember(first, level));              \
  }
KINWELL_STAGED(EndorphinsAchievement, strEndorphinsAchievement, AchievementSpecified::Endorphins_1)
KINWELL_STAGED(PassedWeeksAchievement, strPassedWeeksAchievement,
               AchievementSpecified::PassedWeeks_1)
KINWELL_STAGED(CompletedTasksAchievement, strCompletedTasksAchievement,
               AchievementSpecified::CompletedTasks_1)
KINWELL_STAGED(HugsCommitedAchievement, strHugsCommitedAchievement,
               AchievementSpecified::CommitedHugs_1)
KINWELL_STAGED(LevelsReachedAchievement, strLevelsReachedAchievement,
               AchievementSpecified::LevelsReached_1)
#undef KINWELL_STAGED

int Ach::GetHugAllTypesAchievement() { return Prefs().GetInt(strHugAllTypesAchievement, 0); }
void Ach::SetHugAllTypesAchievement(int value) {
  StoreFlag(strHugAllTypesAchievement, value, AchievementSpecified::HugAllTypes);
}
int Ach::GetEnterWeekInARowAchievement() {
  return Prefs().GetInt(strEnterWeekInARowAchievement, 0);
}
void Ach::SetEnterWeekInARowAchievement(int value) {
  StoreFlag(strEnterWeekInARowAchievement, value, AchievementSpecified::LogIntoApp7days);
}
int Ach::GetHugsTotal() {
  return kinwell::engine::GetIntInRange(Prefs(), strHugsTotal, 0, 0, kinwell::engine::kIntMax);
}
void Ach::SetHugsTotal(int newValue) { Prefs().SetInt(strHugsTotal, newValue); }
std::string Ach::GetHugAllTypesAchievementRaw() {
  return Prefs().GetString(strHugAllTypesAchievementRaw, "");
}
void Ach::SetHugAllTypesAchievementRaw(const std::string& raw) {
  Prefs().SetString(strHugAllTypesAchievementRaw, raw);
}
// The strNone default makes a first run look the same as a reset, and the streak check starts a
// row in both cases.
std::string Ach::GetLastDayEntryChecked() {
  return Prefs().GetString(strLastDayEntryChecked, MemoryManager_Core::strNone);
}
void Ach::SetLastDayEntryChecked(const std::string& text) {
  Prefs().SetString(strLastDayEntryChecked, text);
}
// Prefer this overload for real dates, as it guarantees the text format the streak check can
// parse; the text overload stores anything.
void Ach::SetLastDayEntryChecked(DateTime date) { SetLastDayEntryChecked(StoredDay(date)); }
std::string Ach::GetFirstDay7DaysInRowChievement() {
  return Prefs().GetString(strFirstDay7DaysInRowAchievement, MemoryManager_Core::strNone);
}
void Ach::SetFirstDay7DaysInRowChievement(const std::string& text) {
  Prefs().SetString(strFirstDay7DaysInRowAchievement, text);
}
void Ach::SetFirstDay7DaysInRowChievement(DateTime date) {
  SetFirstDay7DaysInRowChievement(StoredDay(date));
}
