#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/time.h"

namespace kinwell::engine {
class Component;
}

namespace Organizer::Notifications::Platforms {

// The platform's local notifications, as the app uses them.
class INotification {
 public:
  virtual ~INotification() = default;
  virtual void InitNotifications(kinwell::engine::Component* owner) = 0;
  virtual int32_t CreateNotification(const std::string& title, const std::string& text,
                                     kinwell::engine::DateTime fireTime) = 0;
  virtual int32_t CreateRewardNotification(const std::string& title, const std::string& text,
                                           kinwell::engine::DateTime dateTime,
                                           int32_t coinsReward) = 0;
  virtual void CancelNotification(int32_t id) = 0;
  virtual void RescheduleNotification(const std::string& title, const std::string& text,
                                      kinwell::engine::DateTime newFireTime, int32_t coinsReward,
                                      int32_t id) = 0;
  virtual void CheckNotificationReward() = 0;
  virtual void CreateNotificationWithLargeIcon(const std::string& title, const std::string& text,
                                               kinwell::engine::DateTime fireTime) = 0;
  // The ids of this app's notifications still waiting to fire, for the start-up check that
  // the store and the scheduler agree. A platform that cannot list them lists none.
  virtual std::vector<int32_t> PendingIds() { return {}; }
  // The ids shown and not yet cancelled: a reminder that fired is still the task's.
  virtual std::vector<int32_t> DeliveredIds() { return {}; }
  // Cancels a notification only while it waits: one already shown stays until it is seen.
  virtual void WithdrawScheduled(int32_t id) { CancelNotification(id); }
};

}  // namespace Organizer::Notifications::Platforms
