#pragma once
// The notification contract over the Android local notification scheduler.
#include <cstdint>
#include <optional>
#include <string>

#include "notifications/INotification.h"

namespace kinwell::services {
class NotificationScheduler;
struct ScheduledNotification;
}  // namespace kinwell::services

namespace Organizer::Notifications::Platforms {

class NotificationAndroid : public INotification {
 public:
  static inline const std::string defaultChannelId = "default_id228";
  static inline const std::string smallIconName = "small_icon_1";
  static inline const std::string largeIconName = "large_icon_1";

  void InitNotifications(kinwell::engine::Component* owner) override;
  int32_t CreateNotification(const std::string& title, const std::string& text,
                             kinwell::engine::DateTime fireTime) override;
  int32_t CreateRewardNotification(const std::string& title, const std::string& text,
                                   kinwell::engine::DateTime dateTime,
                                   int32_t coinsReward) override;
  void CancelNotification(int32_t id) override;
  void RescheduleNotification(const std::string& title, const std::string& text,
                              kinwell::engine::DateTime newFireTime, int32_t coinsReward,
                              int32_t id) override;
  void CheckNotificationReward() override;
  void CreateNotificationWithLargeIcon(const std::string& title, const std::string& text,
                                       kinwell::engine::DateTime fireTime) override;
  std::vector<int32_t> PendingIds() override;
  std::vector<int32_t> DeliveredIds() override;
  void WithdrawScheduled(int32_t id) override;

  void CreateNotifChannel(const std::string& id, const std::string& name);
  // Whether the device's scheduler knows the channel (true when there is no scheduler).
  bool SchedulerHasChannel(const std::string& id);
  bool RecordRewardPaid(const kinwell::services::ScheduledNotification& n);
  int32_t Create_Android_Notification(const std::string& title, const std::string& text,
                                      kinwell::engine::DateTime fireTime);
  int32_t Create_Android_RewardNotification(const std::string& title, const std::string& text,
                                            kinwell::engine::DateTime fireTime,
                                            int32_t coinsReward);

 private:
  // The platform scheduler of the running session; null (with a warning) when there is none.
  static kinwell::services::NotificationScheduler* Scheduler();
  // Cancels the notification while it waits to fire; one already shown is cancelled too, or
  // kept with `keepDelivered`. Each step is logged.
  void CancelByStatus(int32_t id, bool keepDelivered);
  // The two builders' shared body: a big-text notification on the app's channel.
  int32_t SendBigText(const std::string& title, const std::string& text,
                      kinwell::engine::DateTime fireTime,
                      const std::optional<std::string>& intentData);
};

}  // namespace Organizer::Notifications::Platforms
