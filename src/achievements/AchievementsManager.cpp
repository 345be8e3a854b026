/*
 * Passes achievement reports on to a platform back end, which exists only once SetupAchievements
 * has run. Before that, the two send methods just log and GetProgress does nothing. The manager
 * others report through is held in one file-wide reference, replaced by each SetReporter call.
 */
#include "achievements/AchievementsManager.h"

#include <fmt/format.h>

#include "achievements/AchievementsHelper.h"
#include "achievements/PlatformAchievement_Android.h"
#include "engine/runtime.h"

using kinwell::engine::Log;

namespace {
kinwell::engine::Ref<AchievementsManager> installedReporter;

// Falls back to the class name so that a manager without a game object can still log.
std::string ObjectName(const AchievementsManager& m) {
  return m.gameObject ? m.gameObject->name : std::string("AchievementsManager");
}
}  // namespace

AchievementsManager* AchievementsManager::Reporter() { return installedReporter.get(); }
void AchievementsManager::SetReporter(AchievementsManager* manager) { installedReporter = manager; }

void AchievementsManager::SetupAchievements() {
  Log().Warning("AchievementsManager::SetupAchievements");
  // The back end is stored before it connects, so a report arriving during Connect already finds
  // it. A second setup destroys the former one.
  Achievement = std::make_unique<PlatformAchievement_Android>();
  Achievement->Connect();
}

void AchievementsManager::SendProgresFull(const std::string& achievementId) {
  Log().Info(ObjectName(*this) + ": SendProgressFull(" + achievementId + ");");
  if (Achievement) Achievement->SendProgressFull(achievementId);
}

void AchievementsManager::SendProgresIncremental(const std::string& achievementId, int progress) {
  Log().Info(fmt::format("{0}: SendProgressIncremental({1}, {2});", ObjectName(*this),
                         achievementId, progress));
  if (Achievement) Achievement->SendProgressIncremental(achievementId, progress);
}

void AchievementsManager::GetProgress(const std::string& achievementName) {
  if (Achievement) Achievement->GetProgress(achievementName, nullptr);
}

// The loaded list lives for the run.
void AchievementsManager::OnDestroy() { AchievementsHelper::achievements.reset(); }

KINWELL_CLASS_TABLE(AchievementsManager)
