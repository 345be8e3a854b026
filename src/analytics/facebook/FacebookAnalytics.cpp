/*
 * Builds Facebook app events and sends them once the SDK wrapper has reported success. BeginEvent
 * allocates an event, AddField collects its fields in pooled lists, and CompleteBuild sends it,
 * queues it or deletes it according to the owner's status. OnUpdate drains the queue in order of
 * completion once the status is IsReady; a failed start discards it. The queue and the scratch map
 * are static and so shared by all instances.
 */
#include "analytics/facebook/FacebookAnalytics.h"

#include "analytics/facebook/FacebookApplication.h"
#include "analytics/pool/TmpList.h"

namespace Tessaro::Facebook::Runtime::Analytics {
using KeyPool = QuillPool::Runtime::TmpList<std::string>;
using ValuePool = QuillPool::Runtime::TmpList<FacebookValue>;
using kinwell::services::FacebookService;
using Ev = FacebookAnalytics::FacebookEvent;

std::deque<Ev*> Ev::Queue;
std::map<std::string, FacebookValue> Ev::_dictionary;
std::mutex Ev::_dictionaryLock;

namespace {
FacebookService* Sdk() { return kinwell::services::FindService<FacebookService>(); }

// Gives null for events without a Facebook name here, such as OpenApp; BeginEvent passes that null
// on, so callers must check it.
const char* EventFor(BaseEvents e) {
  switch (e) {
    case BaseEvents::CompleteTutorial:
      return "fb_mobile_tutorial_completion";
    case BaseEvents::MatchComplete:
      return "match_complete";
    case BaseEvents::MatchStart:
      return "match_start";
    case BaseEvents::LevelUp:
      return "fb_mobile_level_achieved";
    case BaseEvents::SpendWallet:
      return "fb_mobile_spent_credits";
    case BaseEvents::SelectContent:
      return "fb_select_content";
    default:
      return nullptr;
  }
}
}  // namespace

Ev::FacebookEvent(FacebookAnalytics* owner, std::string name)
    : Owner(owner), Name(std::move(name)), _keys(KeyPool::Get()), _values(ValuePool::Get()) {}

Ev::~FacebookEvent() { Free(); }

Ev& Ev::AddField(const std::string& name, const std::string& value, EventPriority priority) {
  // The explicit FacebookValue selects the other overload; passing the string itself would call
  // this method again without end.
  return AddField(name, FacebookValue(value), priority);
}

Ev& Ev::AddField(const std::string& name, const FacebookValue& value, EventPriority priority) {
  if (PriorityPasses(priority, Owner->PushPriorityLevel())) {
    // Both lists grow together: the value at index i belongs to the key at index i.
    _keys->push_back(name);
    _values->push_back(value);
  }
  return *this;
}

// Takes over ownership: the event is deleted here or later by the queue's handling, so the caller
// must not touch it after this call.
void Ev::CompleteBuild() {
  switch (Owner->Status()) {
    case AnalyticsStatus::None:
      Queue.push_back(this);
      return;
    case AnalyticsStatus::IsReady:
      Push();
      delete this;
      return;
    case AnalyticsStatus::Failed:
      delete this;
      return;
  }
}

void Ev::Push() {
  auto* sdk = Sdk();
  if (_keys && !_keys->empty()) {
    // One shared scratch map: a send from another thread waits for this one.
    std::lock_guard lock(_dictionaryLock);
    // Fields left from the previous event would otherwise be sent with this one.
    _dictionary.clear();
    // A repeated key keeps its last value: "level" added as 1 and then 2 goes out as 2.
    for (size_t i = 0; i < _keys->size(); ++i) _dictionary[(*_keys)[i]] = (*_values)[i];
    if (sdk) sdk->LogAppEvent(Name, valueToSum, &_dictionary);
  } else if (sdk) {
    sdk->LogAppEvent(Name, valueToSum, nullptr);
  }
  Free();
}

// Runs again from the destructor after a Push, so releasing twice must stay harmless.
void Ev::Free() {
  KeyPool::ReleaseRef(_keys);
  ValuePool::ReleaseRef(_values);
}

FacebookAnalytics::FacebookAnalytics(EventPriority priority) : _priority(priority) {
  _isEnable = true;
  // The callback can outlive this object; the weak pointer tells it so before it touches a member.
  std::weak_ptr<bool> alive = alive_;
  FacebookApplication::WaitInitialize([this, alive](StatusInitialize s) {
    if (alive.expired()) return;
    _status = s == StatusInitialize::Success ? AnalyticsStatus::IsReady : AnalyticsStatus::Failed;
    if (_status == AnalyticsStatus::Failed) DiscardQueue();
  });
}

FacebookAnalytics::~FacebookAnalytics() { DiscardQueue(); }

void FacebookAnalytics::DiscardQueue() {
  // The events are moved out first, so the shared queue is already empty while they are deleted.
  auto held = std::move(FacebookEvent::Queue);
  FacebookEvent::Queue.clear();
  for (auto* e : held) delete e;
}

void FacebookAnalytics::SingUp(const std::string& method) {
  auto* e = BeginEvent(std::string("fb_mobile_complete_registration"));
  e->AddField("fb_registration_method", method, EventPriority::Normal);
  e->CompleteBuild();
}

Ev* FacebookAnalytics::BeginEvent(const std::string& name) { return new FacebookEvent(this, name); }

Ev* FacebookAnalytics::BeginEvent(BaseEvents name) {
  const char* n = EventFor(name);
  return n ? BeginEvent(std::string(n)) : nullptr;
}

void FacebookAnalytics::OnUpdate() {
  if (_status != AnalyticsStatus::IsReady) return;
  while (!FacebookEvent::Queue.empty()) {
    Ev* e = FacebookEvent::Queue.front();
    FacebookEvent::Queue.pop_front();
    e->Push();
    delete e;
  }
}

}  // namespace Tessaro::Facebook::Runtime::Analytics
