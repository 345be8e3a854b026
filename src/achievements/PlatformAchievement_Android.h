/*
 * Declares two classes behind one IPlatformAchievement interface, so calling code can connect,
 * report progress and read it back without knowing the service underneath. Full and incremental
 * progress are separate calls, and GetProgress gives its answer through the caller's map.
 */
#pragma once
#include "achievements/AchievementsHelper.h"
#include "achievements/IPlatformAchievement.h"

// Google Play Games services; used on every platform.
class PlatformAchievement_Android : public IPlatformAchievement {
 public:
  void Connect() override;
  void ConnectManually() override;
  void SendProgressFull(const std::string& achievementName) override;
  void SendProgressIncremental(const std::string& achievementName, int progress) override;
  void GetProgress(const std::string& achievementName,
                   std::map<std::string, std::string>* dictionary) override;
  void Disconnect() override;

  // Static, so these handlers run without an object and cannot reach per-instance state.
  static void ProcessAuthentication(bool success);
  static void ManualProcessAuthentication(bool success);
  static void ProcessLoadedAchievements(const std::vector<LoadedAchievement>& loaded);
};

// Apple Game Center through the engine's social interface. Never created: the Android
// implementation serves every platform.
class PlatformAchievement_iOS : public IPlatformAchievement {
 public:
  void Connect() override;
  void ConnectManually() override;
  void SendProgressFull(const std::string& achievementName) override;
  void SendProgressIncremental(const std::string& achievementName, int progress) override;
  void GetProgress(const std::string& achievementName,
                   std::map<std::string, std::string>* dictionary) override;
  void Disconnect() override;
  // Not part of the interface: it takes a specified achievement and a double, where
  // SendProgressIncremental takes a name and an int.
  void SendProgress(AchievementSpecified achSpec, double progress);
};
