#pragma once
// Stand-in for the phone's local notification scheduler: channels, issued ids, status,
// delivery when the local clock passes a fire time, cancel, and the intent of the
// notification the app was opened from. Its state lives in <data>/notifications.db (SQLite,
// read row by row as asked, so a launch costs what it touches), so notifications keep their
// course while the app is closed: whatever looks at the scheduler first delivers what has
// fallen due since.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/time.h"
#include "services/service.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kinwell::services {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  std::string importance;  // "High", "Default", ...
};

// What the app hands over when it sends a notification.
struct NotificationContent {
  std::string title;
  std::string text;
  engine::DateTime fireTime;
  std::string smallIcon;
  std::string largeIcon;  // empty: none
  std::string style;      // "BigText" or empty for none
  std::optional<std::string> intentData;
};

enum class NotificationState { Scheduled, Delivered, Cancelled };

struct ScheduledNotification {
  int32_t id = 0;
  std::string channel;
  NotificationContent content;
  NotificationState state = NotificationState::Scheduled;
  int64_t deliveredOrder = 0;  // 1, 2, ... in the order of delivery; 0 while not delivered
};

// The answer to a status query, named as the platform names it.
enum class NotificationStatus { Unavailable, Unknown, Scheduled, Delivered };
const char* StatusName(NotificationStatus s);
const char* StateName(NotificationState s);

class NotificationScheduler : public Service {
 public:
  static constexpr const char* kName = "notifications";

  // Opens <dataDir>/notifications.db; the JSON file of earlier versions is taken over once.
  explicit NotificationScheduler(std::string dataDir);
  ~NotificationScheduler() override;

  std::string Name() const override { return kName; }
  engine::Result<> Apply(const std::string& key, const std::vector<std::string>& values) override;
  std::vector<std::string> SettingsHelp() const override;
  void OnLaunch() override;
  void OnQuit() override;

  // The platform operations the app's adapter uses.
  void RegisterChannel(const NotificationChannel& channel);
  void Initialize();
  // A new id (positive, never issued before), or -1 when the scheduler is unavailable.
  int32_t Send(const NotificationContent& content, const std::string& channelId);
  NotificationStatus Status(int32_t id);
  void Cancel(int32_t id);
  // The notification the app was opened from in this launch, if any.
  std::optional<ScheduledNotification> LastNotificationIntent();
  // The ids still waiting to fire, in id order (delivers what is due first).
  std::vector<int32_t> ScheduledIds();
  // The ids shown and not yet cancelled, in id order (delivers what is due first).
  std::vector<int32_t> DeliveredIds();

  // Inspection, for `kinwell script`, the web page and tests. Each delivers what is due first.
  std::vector<ScheduledNotification> All();
  std::vector<ScheduledNotification> Delivered();
  std::optional<ScheduledNotification> Find(int32_t id);
  std::vector<NotificationChannel> Channels();
  // Operations received, one a line ("send 3 channel=default_id228", "status 3", "cancel 3").
  std::vector<std::string> DrainReceived();

  // Marks a delivered notification (an id, or "latest" for the one delivered last) as the
  // one the next launch is opened from. Refused for an unknown or undelivered one.
  engine::Result<> OpenFrom(const std::string& which);

  // Delivers every scheduled notification whose fire time is not after the local now.
  void DeliverDue();

  const std::string& FilePath() const { return path_; }

 private:
  class Stmt;

  void DeliverDueLocked();
  std::optional<ScheduledNotification> FindLocked(int32_t id);
  std::vector<ScheduledNotification> Select(const char* sql, int64_t arg = 0);
  void Open();
  engine::Result<> OpenFile();
  void CreateSchema();
  void Load();
  void MigrateJson(const std::string& jsonPath);
  void PutNotification(const ScheduledNotification& n);
  void PutChannel(const NotificationChannel& channel);
  void SetState(int32_t id, NotificationState state, int64_t deliveredOrder);
  void PutMeta(const char* key, int64_t value);
  // Opens the transaction the current change goes into (one per action).
  void Begin();
  // Marks the state changed: committed at the end of the current action, or now outside one.
  void Save();
  void Commit();
  // Runs `sql`; a failure's message is SQLite's.
  engine::Result<> Run(const char* sql);
  // Runs `sql`, warning when it fails; true when it ran.
  bool Exec(const char* sql);
  sqlite3_stmt* Prepared(const char* sql);
  void Warn(const std::string& message);
  void Note(std::string op);

  std::mutex mu_;
  bool savePending_ = false;
  bool inTransaction_ = false;
  bool cancelledGrew_ = false;
  std::string path_;
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  int32_t nextId_ = 1;
  int64_t deliveredCount_ = 0;
  std::vector<NotificationChannel> channels_;
  std::vector<std::string> received_;
  bool available_ = true;
  bool initialized_ = false;
  std::optional<int32_t> pendingOpen_;  // set before a launch
  std::optional<int32_t> openedFrom_;   // the current launch's
};

// The scheduler of the open session, or null.
NotificationScheduler* CurrentNotificationScheduler();

}  // namespace kinwell::services
