#include "notifications/NotificationAndroid.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"
#include "services/notifications/NotificationScheduler.h"

namespace Organizer::Notifications::Platforms {

using kinwell::engine::DateTime;
using kinwell::services::NotificationContent;
using kinwell::services::NotificationStatus;

namespace {
constexpr const char* kBigTextStyle = "BigText";

// Both values mean that nothing is there to cancel: SendBigText returns -1 when no scheduler is
// running, and 0 is treated the same way.
bool IsNoNotification(int32_t id) { return id == 0 || id == -1; }

// What every notification of the app carries: its texts, its time and the small icon.
NotificationContent Basic(const std::string& title, const std::string& text, DateTime fireTime) {
  NotificationContent n;
  n.title = title;
  n.text = text;
  n.fireTime = fireTime;
  n.smallIcon = NotificationAndroid::smallIconName;
  return n;
}

// How many paid notifications are remembered; older ones have long left the shade.
constexpr size_t kRememberedRewards = 32;
}  // namespace

kinwell::services::NotificationScheduler* NotificationAndroid::Scheduler() {
  auto* s = kinwell::services::CurrentNotificationScheduler();
  if (!s) kinwell::engine::Log().Warning("No local notification scheduler on this device");
  return s;
}

void NotificationAndroid::InitNotifications(kinwell::engine::Component*) {
  // The flag lives in the store, the channel on the device: a store restored onto another
  // device (or a scheduler that lost its state) has the flag without the channel.
  if (!MemoryManager_Core::IsChannelCreated(defaultChannelId) ||
      !SchedulerHasChannel(defaultChannelId))
    CreateNotifChannel(defaultChannelId, "default channel");
  // Runs at each launch, whether or not the channel had to be created above.
  if (auto* s = Scheduler()) s->Initialize();
}

bool NotificationAndroid::SchedulerHasChannel(const std::string& id) {
  auto* s = Scheduler();
  if (!s) return true;  // nothing to register on; the flag decides as before
  const auto channels = s->Channels();
  // Only the id is compared. A channel already registered under this id counts as present even if
  // its name differs, so a changed name alone does not register it again.
  return std::any_of(channels.begin(), channels.end(), [&](const auto& c) { return c.id == id; });
}

void NotificationAndroid::CreateNotifChannel(const std::string& id, const std::string& name) {
  auto* s = Scheduler();
  if (!s) return;  // the flag stays unset so the next launch tries again
  s->RegisterChannel({id, name, "Generic notifications", "High"});
  // The flag is set only after RegisterChannel has returned. In the opposite order, a failure
  // while registering would leave a flag that claims a channel the device never got.
  MemoryManager_Core::SetChannelCreated(id);
}

// Carries no intent data at all, so CheckNotificationReward leaves early when the app is opened
// from such a notification.
int32_t NotificationAndroid::Create_Android_Notification(const std::string& title,
                                                         const std::string& text,
                                                         DateTime fireTime) {
  return SendBigText(title, text, fireTime, std::nullopt);
}

int32_t NotificationAndroid::Create_Android_RewardNotification(const std::string& title,
                                                               const std::string& text,
                                                               DateTime fireTime,
                                                               int32_t coinsReward) {
  // The amount is written as plain decimal text because CheckNotificationReward reads it with
  // ParseDecimal. An amount of 0 is still written, as "0": 200 coins travel as "200", a plain task
  // reminder as "0".
  return SendBigText(title, text, fireTime, std::to_string(coinsReward));
}

int32_t NotificationAndroid::SendBigText(const std::string& title, const std::string& text,
                                         DateTime fireTime,
                                         const std::optional<std::string>& intentData) {
  auto* s = Scheduler();
  if (!s) return -1;
  NotificationContent n = Basic(title, text, fireTime);
  n.style = kBigTextStyle;
  n.intentData = intentData;
  return s->Send(n, defaultChannelId);
}

int32_t NotificationAndroid::CreateNotification(const std::string& title, const std::string& text,
                                                DateTime fireTime) {
  return Create_Android_Notification(title, text, fireTime);
}

int32_t NotificationAndroid::CreateRewardNotification(const std::string& title,
                                                      const std::string& text, DateTime dateTime,
                                                      int32_t coinsReward) {
  return Create_Android_RewardNotification(title, text, dateTime, coinsReward);
}

void NotificationAndroid::CreateNotificationWithLargeIcon(const std::string& title,
                                                          const std::string& text,
                                                          DateTime fireTime) {
  auto* s = Scheduler();
  if (!s) return;
  NotificationContent n = Basic(title, text, fireTime);
  n.largeIcon = largeIconName;
  s->Send(n, defaultChannelId);
}

void NotificationAndroid::CancelNotification(int32_t id) {
  if (IsNoNotification(id)) {
    MemoryManager_Core::Log("No notification with id " + std::to_string(id) +
                            ", returning from the method.");
    return;
  }
  // A shown one leaves the shade: its task is done or gone.
  CancelByStatus(id, /*keepDelivered=*/false);
}

void NotificationAndroid::WithdrawScheduled(int32_t id) {
  if (IsNoNotification(id)) return;
  // Moving the miss-you series at a launch would otherwise take away, unseen, what arrived
  // while the app was closed.
  CancelByStatus(id, /*keepDelivered=*/true);
}

void NotificationAndroid::CancelByStatus(int32_t id, bool keepDelivered) {
  auto* s = Scheduler();
  if (!s) return;
  const NotificationStatus status = s->Status(id);
  const std::string idText = std::to_string(id);
  MemoryManager_Core::Log("Notification " + idText +
                          " status: " + kinwell::services::StatusName(status));
  if (status == NotificationStatus::Scheduled) {
    s->Cancel(id);
    MemoryManager_Core::Log("Cancelled scheduled notification " + idText);
  } else if (status == NotificationStatus::Delivered) {
    if (keepDelivered) {
      MemoryManager_Core::Log("Kept delivered notification " + idText);
    } else {
      s->Cancel(id);
      MemoryManager_Core::Log("Cancelled delivered notification " + idText);
    }
  }
}

// An empty list can mean that nothing is waiting or that there is no scheduler; the caller cannot
// tell which.
std::vector<int32_t> NotificationAndroid::PendingIds() {
  if (auto* s = Scheduler()) return s->ScheduledIds();
  return {};
}

std::vector<int32_t> NotificationAndroid::DeliveredIds() {
  if (auto* s = Scheduler()) return s->DeliveredIds();
  return {};
}

// Finds the slot by the value of the old id, while
// NotificationsManager::RescheduleMissNotifications goes by position. With stored ids 11, 12, 13,
// an id of 12 and a new id of 40, the list becomes 11, 40, 13.
void NotificationAndroid::RescheduleNotification(const std::string& title, const std::string& text,
                                                 DateTime newFireTime, int32_t coinsReward,
                                                 int32_t id) {
  auto& indexes = MemoryManager_Core::missIndexes;
  if (!IsNoNotification(id)) {
    if (auto* s = Scheduler()) s->Cancel(id);
    const int32_t newId = Create_Android_RewardNotification(title, text, newFireTime, coinsReward);
    auto it = std::find(indexes.begin(), indexes.end(), id);
    // An id that is not in the stored list still gets its slot: the new id is appended.
    if (it != indexes.end()) *it = newId;
    else indexes.push_back(newId);
    MemoryManager_Core::SetMissNotificationsIndexes();
    MemoryManager_Core::Log(
        fmt::format("Canceled old, and created new miss notification with index {0}", newId));
    return;
  }
  // The given id was 0 or -1, so there is nothing to cancel or replace and the new id goes to the
  // end of the list.
  const int32_t newId = Create_Android_RewardNotification(title, text, newFireTime, coinsReward);
  indexes.push_back(newId);
  MemoryManager_Core::SetMissNotificationsIndexes();
  MemoryManager_Core::Log(fmt::format("Added new miss notification with id {0}", newId));
}

// A notification pays once, however often the app is opened from it: false when this one
// already paid, else it is remembered as paid.
bool NotificationAndroid::RecordRewardPaid(const kinwell::services::ScheduledNotification& n) {
  // The id alone would not do: a scheduler that lost its state issues ids from 1 again, and a new
  // notification could then pass for one already paid. The fire time tells them apart.
  const std::string mark = fmt::format("{}@{}", n.id, n.content.fireTime.ToStored());
  auto& prefs = kinwell::engine::Prefs();
  const std::string raw = prefs.GetString(MemoryManager_Core::strRewardedNotifications, "");
  std::vector<std::string> paid;
  if (!raw.empty()) paid = Split(raw, ',');
  if (std::find(paid.begin(), paid.end(), mark) != paid.end()) return false;
  paid.push_back(mark);
  // New marks go to the end, so the front holds the oldest. With 33 marks the first one is erased
  // and 32 remain. The size test also keeps end() - kRememberedRewards from pointing before the
  // start of a shorter list.
  if (paid.size() > kRememberedRewards) paid.erase(paid.begin(), paid.end() - kRememberedRewards);
  // The marks are joined with the same comma that Split uses above, so a mark must not contain
  // one.
  prefs.SetString(MemoryManager_Core::strRewardedNotifications,
                  Join(paid, ",", [](const std::string& p) { return p; }));
  return true;
}

void NotificationAndroid::CheckNotificationReward() {
  auto* s = Scheduler();
  if (!s) return;
  const auto intent = s->LastNotificationIntent();
  if (!intent) return;
  const auto& data = intent->content.intentData;
  if (!data || data->empty()) return;
  const auto reward = ParseDecimal(*data);
  if (!reward) {
    // Only decimal rewards are ever written; anything else pays nothing.
    kinwell::engine::Log().Warning(
        fmt::format("Notification {} carries intent data \"{}\" that is not a coin reward; ignored",
                    intent->id, *data));
    return;
  }
  // A reward of 0 skips the record, so plain reminders do not push real rewards out of the 32
  // remembered marks. For other rewards the mark is written before the coins are added.
  if (*reward != 0 && !RecordRewardPaid(*intent)) {
    MemoryManager_Core::Log(fmt::format("Notification {0} already paid its reward", intent->id));
    return;
  }
  MemoryManager_Core::SetCoinsAmount(MemoryManager_Core::GetCoinsAmount() + *reward);
  MemoryManager_Core::Log(fmt::format("Added {0} coins for rewarded push notification", *reward));
}

}  // namespace Organizer::Notifications::Platforms
