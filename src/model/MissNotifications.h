#pragma once
// The miss-you notifications: the template table graded by how long the user has been away,
// and the five notifications scheduled ahead of each launch. Reached as ClassCollection::...
#include <cstdint>
#include <string>
#include <vector>

#include "engine/time.h"

// One template of the table.
class MissNotificationSetup {
 public:
  MissNotificationSetup() = default;
  MissNotificationSetup(std::string titleIn, std::string textIn, int32_t coinsRewardIn = 0)
      : title(std::move(titleIn)), text(std::move(textIn)), coinsReward(coinsRewardIn) {}

  std::string title;
  std::string text;
  int32_t coinsReward = 0;
};

// The template table; the outer index is the level, 0 to 4.
class MissNotifGlobalHolder {
 public:
  MissNotifGlobalHolder();

  std::vector<std::vector<MissNotificationSetup>> missNotifSetupsByLevels;
};

// One miss-you notification to schedule.
class MissNotification {
 public:
  MissNotification(std::string titleTxt, std::string bodyTxt, kinwell::engine::DateTime fireTime,
                   int32_t coinsReward);
  // A template of that level drawn uniformly from ClassCollection::missNotifGlobalHolder.
  MissNotification(int32_t setupIndex, kinwell::engine::DateTime fireTime);

  std::string titleTxt;
  std::string bodyTxt;
  kinwell::engine::DateTime fireTime;
  int32_t coinsReward = 0;
  // The platform id of the same level's notification from the previous launch; -1 for none.
  int32_t notificationID = -1;
};
