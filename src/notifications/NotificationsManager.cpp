#include "notifications/NotificationsManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/runtime.h"
#include "model/ClassCollection.h"
#include "model/MemoryManager_Core.h"
#include "model/Numbers.h"
#include "notifications/NotificationAndroid.h"

using kinwell::engine::DateTime;
using kinwell::engine::Now;
using kinwell::engine::TimeSpan;
using Organizer::Notifications::Platforms::NotificationAndroid;

namespace {
std::string Who(const Person& person) {
  return ToString(person.relationship) + ", " + person.label;
}

// Hours after the launch at which levels 1 to 4 fire; level 0 fires after 3 to 5 hours.
constexpr int kLaterLevelHours[] = {24, 44, 74, 100};
}  // namespace

std::string NotificationsManager::TaskReminderText(const Person& person) {
  return "It's time to hug your " + Who(person);
}

std::string NotificationsManager::TaskFailedText(const Person& person) {
  return "You didn't hug your " + Who(person) + " enough times, try again next time.";
}

// Constructor and destructor are defined here because the header only forward-declares
// INotification, and destroying the unique_ptr needs the complete type.
NotificationsManager::NotificationsManager() = default;
NotificationsManager::~NotificationsManager() = default;

void NotificationsManager::SetupNotifications() {
  adapter_ = std::make_unique<NotificationAndroid>();
  // Notification only borrows what adapter_ owns. A second call destroys the former adapter, so
  // the pointer has to be set again right after it.
  Notification = adapter_.get();
  Notification->InitNotifications(this);
}

void NotificationsManager::ReconcileWithStore() {
  if (!Notification) return;
  // Sorted vectors: at 10,000 tasks these hold 20,000 ids, and a launch builds them each time.
  auto sorted = [](std::vector<int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  auto holds = [](const std::vector<int32_t>& ids, int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
  };
  // The series has just been issued by this scheduler: a task id equal to one of its ids was
  // issued by another scheduler (a store imported into a fresh data directory) and is not the
  // task's notification.
  const std::vector<int32_t> series = sorted(MemoryManager_Core::missIndexes);
  std::vector<int32_t> referenced = series;
  referenced.reserve(referenced.size() + 2 * MemoryManager_Core::tasks.size());
  for (const auto& task : MemoryManager_Core::tasks)
    if (task)
      for (const auto* raw : {&task->taskNotifID.simpleReminderID, &task->taskNotifID.taskFailedID})
        if (auto id = ParseDecimal(*raw)) referenced.push_back(*id);
  referenced = sorted(std::move(referenced));

  // Taken once, before anything is given back: an id issued below is not a stored one.
  const std::vector<int32_t> waiting = sorted(Notification->PendingIds());
  const std::vector<int32_t> shown = sorted(Notification->DeliveredIds());
  for (int32_t id : waiting) {
    if (holds(referenced, id)) continue;
    kinwell::engine::Log().Warning(
        fmt::format("Notification {} belongs to no task or series; cancelled", id));
    Notification->CancelNotification(id);
  }

  const DateTime now = Now();
  for (const auto& task : MemoryManager_Core::tasks) {
    if (!task) continue;
    const auto end = DateTime::ParseStored(task->taskExpirationTime);
    if (!end || *end <= now) continue;
    bool changed = false;
    // A notification that waits or has been shown is the task's, and fires once: only one the
    // scheduler no longer has at all is given back.
    auto again = [&](std::string& raw, const std::string& title, const std::string& text,
                     DateTime fireTime) {
      const auto id = ParseDecimal(raw);
      if (!id || *id < 0) return;  // nothing was scheduled
      if (!holds(series, *id) && (holds(waiting, *id) || holds(shown, *id))) return;
      if (fireTime <= now) return;
      const int32_t newId = CreateNotification(title, text, fireTime);
      if (newId < 0) return;  // no scheduler to take it: the stored id stays for a later launch
      kinwell::engine::Log().Warning(
          fmt::format("Task {}: notification {} was not scheduled; scheduled again as {}",
                      task->taskID, *id, newId));
      raw = std::to_string(newId);
      changed = true;
    };
    // The reminder keeps the moment it was made for; one whose moment has passed unseen comes
    // at 70 % of the time that is left.
    const auto start = DateTime::ParseStored(task->taskStartTime);
    DateTime reminderAt = ClassCollection::GetNotificationDateTime(70, *end);
    if (start) {
      const DateTime planned = ClassCollection::GetNotificationDateTimeFrom(70, *start, *end);
      if (planned > now) reminderAt = planned;
    }
    again(task->taskNotifID.simpleReminderID, strTaskReminderTitle,
          TaskReminderText(task->hugPerson), reminderAt);
    again(task->taskNotifID.taskFailedID, strTaskFailedTitle, TaskFailedText(task->hugPerson),
          *end);
    if (changed) MemoryManager_Core::UpdateExistingTask(*task);
  }
}

// Only a list that is too long is cut; RescheduleMissNotifications fills up a short one. With
// seven ids, those at positions 5 and 6 are cancelled and five stay. It runs before
// ReconcileWithStore, which would otherwise count the extra ids as referenced.
void NotificationsManager::RepairStoredIndexes() {
  auto& indexes = MemoryManager_Core::missIndexes;
  if (indexes.size() > kMissLevels) {
    kinwell::engine::Log().Warning(fmt::format(
        "Stored miss notification ids hold {} entries for {} levels; the extra ones are cancelled",
        indexes.size(), kMissLevels));
    // Cancelling comes before the resize, which discards the ids.
    for (size_t i = kMissLevels; i < indexes.size(); ++i)
      if (Notification) Notification->CancelNotification(indexes[i]);
    indexes.resize(kMissLevels);
    MemoryManager_Core::SetMissNotificationsIndexes();
  }
}

void NotificationsManager::ConfigureMissNotifications() {
  ClassCollection::missNotifGlobalHolder = MissNotifGlobalHolder();
  MemoryManager_Core::GetMissNotificationsIndexes();
  RepairStoredIndexes();

  missNotifications.clear();
  const int32_t firstHours = kinwell::engine::Runtime::Current().random->Range(3, 5);
  missNotifications.emplace_back(0, Now() + TimeSpan(0, firstHours, 0, 0));
  for (int level = 1; level < static_cast<int>(kMissLevels); ++level)
    missNotifications.emplace_back(level, Now() + TimeSpan(0, kLaterLevelHours[level - 1], 0, 0));

  const auto& stored = MemoryManager_Core::missIndexes;
  for (size_t i = 0; i < missNotifications.size(); ++i)
    missNotifications[i].notificationID = i < stored.size() && stored[i] > 0 ? stored[i] : -1;

  RescheduleMissNotifications();
  // After the move: the series' new ids are this scheduler's, so a task id that equals one
  // is known not to be the task's, and nothing issued for a task can be cancelled as an old
  // series id.
  ReconcileWithStore();
  MemoryManager_Core::Log("ConfigureMissNotifications - completed");
}

void NotificationsManager::RescheduleMissNotifications() {
  if (!Notification) {
    kinwell::engine::Log().Warning(
        "Miss notifications not rescheduled: notifications are not set up");
    return;
  }
  auto& indexes = MemoryManager_Core::missIndexes;
  // Every old id is cancelled before a new one is issued: a scheduler that lost its state
  // issues ids from 1 again, and a new id may equal the stored id of a later slot.
  for (const auto& n : missNotifications)
    if (n.notificationID > 0) Notification->WithdrawScheduled(n.notificationID);
  for (size_t i = 0; i < missNotifications.size(); ++i) {
    const auto& n = missNotifications[i];
    // A slot stored as 0 or below held no notification; its new id still goes into that
    // slot, so that position i stays level i.
    if (n.notificationID == -1 && i < indexes.size())
      kinwell::engine::Log().Warning(fmt::format(
          "Stored miss notification id {} of level {} was no notification; replaced in place",
          indexes[i], i));
    const int32_t newId =
        Notification->CreateRewardNotification(n.titleTxt, n.bodyTxt, n.fireTime, n.coinsReward);
    // Replaced by position, never by value: two slots may hold equal ids in a stored list.
    if (i < indexes.size()) indexes[i] = newId;
    else indexes.push_back(newId);
    MemoryManager_Core::SetMissNotificationsIndexes();
    MemoryManager_Core::Log(
        n.notificationID > 0
            ? fmt::format("Canceled old, and created new miss notification with index {0}", newId)
            : fmt::format("Added new miss notification with id {0}", newId));
  }
}

int32_t NotificationsManager::CreateNotification(const std::string& title, const std::string& text,
                                                 DateTime fireTime) {
  if (!Notification) {
    kinwell::engine::Log().Warning(
        fmt::format("Notification \"{}\" not scheduled: notifications are not set up", title));
    return -1;
  }
  // Uses the reward path with 0 coins, so opening the app from a task reminder adds nothing.
  return Notification->CreateRewardNotification(title, text, fireTime, 0);
}

// Needs no null check of its own, since CreateNotification makes one; the two handlers below use
// the adapter directly and must check.
void NotificationsManager::OnClick_CreateSimpleNotification() {
  CreateNotification("Great title!", "Great interesting text..", Now() + TimeSpan(0, 0, 0, 3));
}

void NotificationsManager::OnClick_CreateRewardNotification() {
  if (!Notification) return;
  Notification->CreateRewardNotification("Wow!", "Enter the game NOW and get 200 coins!",
                                         Now() + TimeSpan(0, 0, 0, 7), 200);
}

void NotificationsManager::OnClick_CreateLargeIconNotification() {
  if (!Notification) return;
  Notification->CreateNotificationWithLargeIcon(
      "Hello there", "This is just a notification with a large icon", Now() + TimeSpan(0, 0, 0, 5));
}

KINWELL_CLASS_TABLE(NotificationsManager,
                    .Action("OnClick_CreateSimpleNotification",
                            &NotificationsManager::OnClick_CreateSimpleNotification)
                        .Action("OnClick_CreateRewardNotification",
                                &NotificationsManager::OnClick_CreateRewardNotification)
                        .Action("OnClick_CreateLargeIconNotification",
                                &NotificationsManager::OnClick_CreateLargeIconNotification))
