/*
 * Builds Firebase Analytics events and sends them once FirebaseApplication reports success.
 * BeginEvent allocates an event with a pooled parameter list, the Add and Set methods fill it, and
 * CompleteBuild pushes it, queues it or deletes it by the owner's status. OnUpdate later sends the
 * queued events in order, while a failed start discards them. The latest screen name is remembered
 * separately, so it can be sent when the service becomes ready.
 */
#include "analytics/firebase/FirebaseAnalytics.h"

#include "analytics/firebase/FirebaseApplication.h"
#include "analytics/pool/TmpList.h"
#include "engine/runtime.h"

namespace Tessaro::Firebase::Runtime::Analytics {
namespace FN = kinwell::services::FirebaseNames;
using ParamPool = QuillPool::Runtime::TmpList<Parameter>;
using kinwell::services::FirebaseService;

std::list<FirebaseAnalytics::FirebaseEvent*> FirebaseAnalytics::FirebaseEvent::Query;

namespace {
FirebaseService* Sdk() { return kinwell::services::FindService<FirebaseService>(); }

// Null means that there is no Firebase event for the value, as with GA_PROGRESS; BeginEvent then
// returns null too.
const char* EventFor(BaseEvents e) {
  switch (e) {
    case BaseEvents::BeginTutorial:
      return FN::EventTutorialBegin;
    case BaseEvents::CompleteTutorial:
      return FN::EventTutorialComplete;
    case BaseEvents::MatchComplete:
      return FN::EventLevelEnd;
    case BaseEvents::MatchStart:
      return FN::EventLevelStart;
    case BaseEvents::LevelUp:
      return FN::EventLevelUp;
    case BaseEvents::OpenApp:
      return FN::EventAppOpen;
    case BaseEvents::AddWallet:
      return FN::EventEarnVirtualCurrency;
    case BaseEvents::SpendWallet:
      return FN::EventSpendVirtualCurrency;
    case BaseEvents::CampaingDetals:
      return FN::EventCampaignDetails;
    case BaseEvents::SelectContent:
      return FN::EventSelectContent;
    case BaseEvents::GA_PROGRESS:
      return nullptr;
  }
  return nullptr;
}
}  // namespace

// --- event ---

FirebaseAnalytics::FirebaseEvent::FirebaseEvent(FirebaseAnalytics* owner, std::string name)
    : EventName(std::move(name)), Parameters(ParamPool::Get()), Owner(owner) {}

FirebaseAnalytics::FirebaseEvent::~FirebaseEvent() { ParamPool::ReleaseRef(Parameters); }

// Decides by the owner's level at the moment a field is added; a later change of level would not
// bring a skipped field back.
bool FirebaseAnalytics::FirebaseEvent::Keeps(EventPriority p) const {
  return PriorityPasses(p, Owner->PushPriorityLevel());
}

using Ev = FirebaseAnalytics::FirebaseEvent;

Ev& Ev::AddField(const std::string& name, const std::string& value, EventPriority priority) {
  if (Keeps(priority)) Parameters->push_back({name, value});
  return *this;
}
Ev& Ev::AddField(const std::string& name, float value, EventPriority priority) {
  // The numeric overloads widen to two stored forms: float becomes double, while int32_t and bool
  // become int64_t.
  if (Keeps(priority)) Parameters->push_back({name, static_cast<double>(value)});
  return *this;
}
Ev& Ev::AddField(const std::string& name, double value, EventPriority priority) {
  if (Keeps(priority)) Parameters->push_back({name, value});
  return *this;
}
Ev& Ev::AddField(const std::string& name, int32_t value, EventPriority priority) {
  if (Keeps(priority)) Parameters->push_back({name, static_cast<int64_t>(value)});
  return *this;
}
Ev& Ev::AddField(const std::string& name, bool value, EventPriority priority) {
  // A flag travels as a number: true is sent as 1 and false as 0.
  if (Keeps(priority)) Parameters->push_back({name, static_cast<int64_t>(value ? 1 : 0)});
  return *this;
}

// Absent and empty values are skipped one by one, so a link with just a source adds one parameter.
// No priority applies here, nor in the setters below.
Ev& Ev::AddUTM(const OptText& source, const OptText& medium, const OptText& campaign) {
  if (source && !source->empty()) Parameters->push_back({FN::ParameterSource, *source});
  if (medium && !medium->empty()) Parameters->push_back({FN::ParameterMedium, *medium});
  if (campaign && !campaign->empty()) Parameters->push_back({FN::ParameterCampaign, *campaign});
  return *this;
}

Ev& Ev::AddConversionValue(double value, const std::string& currency) {
  // The currency goes along with the amount as a separate parameter.
  Parameters->push_back({FN::ParameterCurrency, currency});
  Parameters->push_back({FN::ParameterValue, value});
  return *this;
}
Ev& Ev::AddScore(int64_t value) {
  Parameters->push_back({FN::ParameterScore, value});
  return *this;
}
Ev& Ev::SetWalletType(const std::string& walletType) {
  Parameters->push_back({FN::ParameterVirtualCurrencyName, walletType});
  return *this;
}
Ev& Ev::SetWalletValue(int64_t value, const std::string& walletType) {
  // Adds the currency name itself, so SetWalletType is not needed as well. The setters append and
  // do not replace: calling both leaves two entries with the same name.
  Parameters->push_back({FN::ParameterVirtualCurrencyName, walletType});
  Parameters->push_back({FN::ParameterValue, value});
  return *this;
}
Ev& Ev::SetItem(const std::string& itemId) {
  Parameters->push_back({FN::ParameterItemName, itemId});
  return *this;
}
Ev& Ev::SetItemId(const std::string& itemId) {
  Parameters->push_back({FN::ParameterItemId, itemId});
  return *this;
}
Ev& Ev::SetContentType(const std::string& type) {
  Parameters->push_back({FN::ParameterContentType, type});
  return *this;
}
Ev& Ev::SetLevel(const std::string& level) {
  Parameters->push_back({FN::ParameterLevel, level});
  return *this;
}
Ev& Ev::SetLevel(int64_t level) {
  Parameters->push_back({FN::ParameterLevel, level});
  return *this;
}

void Ev::CompleteBuild() {
  // Must come before the event is queued, since OnUpdate passes over events that are still
  // Building.
  Status = EventStatus::IsReady;
  switch (Owner->Status()) {
    case AnalyticsStatus::IsReady:
      Push();
      // Sent or failed events end here and queued ones end in OnUpdate or DiscardQuery, so the
      // caller's pointer is finished after this call.
      delete this;
      return;
    case AnalyticsStatus::None:
      Query.push_back(this);
      return;
    case AnalyticsStatus::Failed:
      delete this;
      return;
  }
}

void Ev::Push() {
  auto* sdk = Sdk();
  if (!Parameters->empty()) {
    // The pooled list goes back as the array for the SDK is made.
    auto array = ParamPool::ReleaseAndToArray(Parameters);
    if (sdk) sdk->LogEvent(EventName, array);
  } else {
    // With no parameters the list still has to go back to the pool, and the SDK's form without an
    // array is used.
    ParamPool::ReleaseRef(Parameters);
    if (sdk) sdk->LogEvent(EventName);
  }
  Status = EventStatus::Complete;
}

void Ev::Free() { ParamPool::ReleaseRef(Parameters); }

// --- back-end ---

FirebaseAnalytics::FirebaseAnalytics(EventPriority priority) : _priority(priority) {
  _isEnable = true;
  Initialize();
}

FirebaseAnalytics::~FirebaseAnalytics() { DiscardQuery(); }

void FirebaseAnalytics::Initialize() {
  // The callback holds a raw this; once the back-end is destroyed the weak pointer has expired and
  // the callback leaves without touching it.
  std::weak_ptr<bool> alive = alive_;
  // When the outcome is already known, the callback runs inside this call, so the constructor can
  // end with the status settled.
  FirebaseApplication::WaitInitialize([this, alive](StatusInitialize s) {
    if (alive.expired()) return;
    _status = s == StatusInitialize::Success ? AnalyticsStatus::IsReady : AnalyticsStatus::Failed;
    // Comes after the status change, because PushCurrentScreen reaches the SDK just in the IsReady
    // state. After a failure this merely stores the name again.
    if (!_lastScreenName.empty()) PushCurrentScreen(_lastScreenName);
    if (_status == AnalyticsStatus::Failed) DiscardQuery();
  });
}

void FirebaseAnalytics::DiscardQuery() {
  // Emptying the shared list before deleting keeps pointers to deleted events out of it.
  auto held = std::move(FirebaseEvent::Query);
  FirebaseEvent::Query.clear();
  for (auto* e : held) delete e;  // the event gives its parameter list back to the pool
}

void FirebaseAnalytics::SingUp(const std::string& method) {
  // BeginEvent returns null after a failed start, so a sign-up is then dropped without a trace.
  if (auto* e = BeginEvent(FN::EventSignUp)) {
    e->AddField(FN::ParameterMethod, method, EventPriority::Normal);
    e->CompleteBuild();
  }
}

FirebaseAnalytics::FirebaseEvent* FirebaseAnalytics::BeginEvent(const std::string& name) {
  // Refusing here saves building an event that CompleteBuild would delete.
  if (_status == AnalyticsStatus::Failed) return nullptr;
  return new FirebaseEvent(this, name);
}

FirebaseAnalytics::FirebaseEvent* FirebaseAnalytics::BeginEvent(BaseEvents name) {
  const char* n = EventFor(name);
  return n ? BeginEvent(std::string(n)) : nullptr;
}

void FirebaseAnalytics::PushCurrentScreen(const std::string& screenName) {
  // Kept in all states: a name set before the start is sent once the service is ready, and a newer
  // name replaces an older one.
  _lastScreenName = screenName;
  if (_status == AnalyticsStatus::IsReady)
    if (auto* sdk = Sdk()) sdk->SetCurrentScreen(screenName);
}

void FirebaseAnalytics::OnUpdate() {
  if (_status != AnalyticsStatus::IsReady) return;
  auto& q = FirebaseEvent::Query;
  for (auto it = q.begin(); it != q.end();) {
    FirebaseEvent* e = *it;
    // The list is shared by all instances, so events of another owner stay in place for that
    // owner's update.
    if (e->Owner != this || e->Status != EventStatus::IsReady) {
      ++it;
      continue;
    }
    // Taken out before the push; erase returns the next position, which keeps the loop valid after
    // the event is deleted.
    it = q.erase(it);
    e->Push();
    delete e;
  }
}

}  // namespace Tessaro::Firebase::Runtime::Analytics
