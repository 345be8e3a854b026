#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Enums.h"
#include "services/playgames/playgames.h"

using LoadedAchievement = kinwell::services::playgames::Achievement;
using LoadedAchievementsHandler = std::function<void(const std::vector<LoadedAchievement>&)>;

// Keeps the achievements of the most recent load and talks to them.
// The game-services stand-in of this session, or null (logged as a warning).
kinwell::services::playgames::PlayGamesService* PlayGamesPlatform();

class AchievementsHelper {
 public:
  // Absent before the first load of the run.
  static std::optional<std::vector<LoadedAchievement>> achievements;

  static void SaveAchievements(const std::vector<LoadedAchievement>& receivedAchievements);
  static LoadedAchievement* GetAchievementById(const std::string& searchedID);
  static LoadedAchievement* GetAchievementBySpecType(AchievementSpecified specType);
  static void ReportProgress(const std::string& achievementId, double progress);
  static void ReportProgressIncremental(const std::string& achievementId, int progress);
  // Brings every loaded achievement up to the app's own state: unlocked ones in full,
  // incremental ones to their steps. Reports set a percentage, so a repeat counts nothing twice.
  static void BringServiceUpToDate();
};

// The sign-in rules shared by the platforms.
class Helper {
 public:
  static inline const std::string strIsAuth = "IsAuth";

  static bool IsRequiredAuth();
  static void CompleteProcessAuthentication(bool success, const LoadedAchievementsHandler& handler);
  static void CompleteManualProcessAuthentication(bool success,
                                                  const LoadedAchievementsHandler& handler);
  static void FirstSingUp(bool success);
  static void CheckLogInAchievement();
  // The sign-in method sent with a sign-up: "GooglePlay", "GameCenter" or "none".
  static std::string SignInMethod(bool success);
};
