#pragma once
#include <map>
#include <string>

// The game-services achievements contract; one implementation is chosen at start-up.
class IPlatformAchievement {
 public:
  virtual ~IPlatformAchievement() = default;
  virtual void Connect() = 0;
  virtual void ConnectManually() = 0;
  virtual void SendProgressFull(const std::string& achievementName) = 0;
  virtual void SendProgressIncremental(const std::string& achievementName, int progress) = 0;
  // Not supported by either platform; no flow calls it.
  virtual void GetProgress(const std::string& achievementName,
                           std::map<std::string, std::string>* dictionary) = 0;
  virtual void Disconnect() = 0;
};
