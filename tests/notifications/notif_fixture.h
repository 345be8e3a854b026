#pragma once
// A test runtime with the notification scheduler stand-in on a temporary data directory and
// the app's signals with logs on, plus a launch of the notifications as the start-up runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/MemoryManager_Core.h"
#include "notifications/INotification.h"
#include "notifications/NotificationsManager.h"
#include "services/notifications/NotificationScheduler.h"
#include "temp_dir.h"
#include "test_runtime.h"
#include "test_signals.h"

namespace kinwell::test {

class NotifFixture : public ::testing::Test {
 protected:
  NotifFixture() {
    services_.push_back(std::make_unique<services::NotificationScheduler>(dir_.string()));
    services::SetCurrentServices(&services_);
  }
  ~NotifFixture() override {
    manager.reset();
    services::SetCurrentServices(nullptr);
    services_.clear();
  }

  services::NotificationScheduler& Scheduler() {
    return *static_cast<services::NotificationScheduler*>(services_.front().get());
  }
  // The scheduler as a later run of the program sees it: read again from the data directory.
  void RestartScheduler(const std::function<void()>& whileClosed = {}) {
    services_.clear();
    if (whileClosed) whileClosed();
    services_.push_back(std::make_unique<services::NotificationScheduler>(dir_.string()));
  }
  // A new phone's scheduler: none of the old state is left.
  void NewPhoneScheduler() {
    RestartScheduler([&] {
      const std::string db = (dir_ / "notifications.db").string();
      for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(db + side);
    });
  }
  std::string DataDir() const { return dir_.string(); }

  // N1 to N3 of a launch; `from` names the notification the app is opened from.
  void Launch(const std::string& from = "") {
    Scheduler().OnQuit();
    if (!from.empty()) {
      auto opened = Scheduler().OpenFrom(from);
      ASSERT_TRUE(opened.ok()) << opened.error();
    }
    Scheduler().OnLaunch();
    manager = std::make_unique<NotificationsManager>();
    manager->SetupNotifications();
    manager->Notification->CheckNotificationReward();
    manager->ConfigureMissNotifications();
  }

  std::string StoredIds() {
    return rt.prefs.GetString(MemoryManager_Core::strMissYouNotifIndex, "<absent>");
  }

  TestRuntime rt;
  kinwell::test::TestSignals app;  // logs on
  std::unique_ptr<NotificationsManager> manager;

 private:
  const TempDir tmp_{"kinwell-notif"};
  const std::filesystem::path& dir_ = tmp_.path;
  std::vector<std::unique_ptr<services::Service>> services_;
};

}  // namespace kinwell::test
