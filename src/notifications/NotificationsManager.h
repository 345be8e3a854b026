#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/time.h"
#include "model/ClassCollection.h"
#include "model/MissNotifications.h"

namespace Organizer::Notifications::Platforms {
class INotification;
}

// Front of the local notifications: task reminders and the miss-you series, which is moved
// forward at every launch so that it only fires while the user stays away.
class NotificationsManager : public kinwell::engine::Component {
  KINWELL_COMPONENT(NotificationsManager)
 public:
  static constexpr size_t kMissLevels = 5;

  // A simple task's two notifications: the reminder and the notice that its time is over.
  static inline const std::string strTaskReminderTitle = "Make this world better!";
  static inline const std::string strTaskFailedTitle = "Your task time is over!";
  static std::string TaskReminderText(const Person& person);
  static std::string TaskFailedText(const Person& person);

  NotificationsManager();
  ~NotificationsManager() override;

  void SetupNotifications();
  // The store and the scheduler are written by separate commits, so a crash between them
  // can leave a notification no task or series refers to (cancelled here), or a running
  // task whose reminder or failure notice the scheduler no longer has (scheduled again; one
  // that waits or was delivered is left alone). Runs at every launch from
  // ConfigureMissNotifications, after the series has moved.
  void ReconcileWithStore();
  void ConfigureMissNotifications();
  void RescheduleMissNotifications();
  // Schedules a plain task notification; the platform id, or -1 when none was scheduled.
  int32_t CreateNotification(const std::string& title, const std::string& text,
                             kinwell::engine::DateTime fireTime);

  // Debug controls: test notifications a few seconds from now.
  void OnClick_CreateSimpleNotification();
  void OnClick_CreateRewardNotification();
  void OnClick_CreateLargeIconNotification();

  // The platform adapter, created by SetupNotifications.
  Organizer::Notifications::Platforms::INotification* Notification = nullptr;
  // This launch's miss-you notifications, levels 0 to 4.
  std::vector<MissNotification> missNotifications;

 private:
  // Makes the stored id list fit the five levels (see ConfigureMissNotifications).
  void RepairStoredIndexes();

  std::unique_ptr<Organizer::Notifications::Platforms::INotification> adapter_;
};
