/*
 * Keeps the tree of game objects, the widget state on them, and the scene that wakes, starts,
 * updates and destroys their components. Changes to the tree raise a global epoch; while it equals
 * the scene's walkedEpoch_, a frame updates only the cached updaters_ instead of walking the tree.
 * Destruction is deferred: nodes are marked first and freed by the end-of-frame hook. The scene
 * does its per-frame work through hooks it registers on the FrameLoop. A separate index finds any
 * live node by id.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/layout.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace kinwell::engine {
namespace {
std::atomic<uint64_t> g_nextNodeId{1};
// Compared only for equality with a scene's walkedEpoch_, so relaxed ordering is enough; it does
// not publish other data.
std::atomic<uint64_t> g_structureEpoch{0};
// Every live node by id: the web UI names the node of each input by its id, and a walk of a
// scene of a thousand cards to find it would cost more than the input.
// Never destroyed: nodes held by statics may go after it would.
struct NodeIndex {
  // Guards byId alone. The pointers do not own their nodes: the constructor adds each one and the
  // destructor takes it out.
  std::mutex mu;
  std::unordered_map<uint64_t, GameObject*> byId;
};
NodeIndex& Nodes() {
  static auto* index = new NodeIndex;
  return *index;
}
}  // namespace

uint64_t GameObject::StructureEpoch() { return g_structureEpoch.load(std::memory_order_relaxed); }
void GameObject::StructureChanged() { g_structureEpoch.fetch_add(1, std::memory_order_relaxed); }

// Goes through the epoch because a hidden or shown node changes which components are live; writing
// `active` directly would leave a scene's updaters_ out of date.
void GameObject::SetActive(bool on) {
  if (active == on) return;
  active = on;
  StructureChanged();
}

void ForEachComponent(const GameObject& o, const std::function<void(Component*)>& fn) {
  for (auto& c : o.components) fn(c.get());
  for (auto& ch : o.children) ForEachComponent(*ch, fn);
}

GameObject::GameObject(std::string n) : name(std::move(n)), id(g_nextNodeId++) {
  auto& nodes = Nodes();
  std::lock_guard lock(nodes.mu);
  nodes.byId.emplace(id, this);
}

// A direct child wins over a deeper node of the same name; after that the search goes depth first,
// child by child. Inactive nodes are found too.
GameObject* GameObject::Find(const std::string& childName) const {
  for (auto& ch : children)
    if (ch->name == childName) return ch.get();
  for (auto& ch : children)
    if (auto* f = ch->Find(childName)) return f;
  return nullptr;
}

void GameObject::SetText(const std::string& t) {
  if (!text) text.emplace();
  text->text = IsValidUtf8(t) ? t : RepairUtf8(t);  // nothing broken is ever shown
}

void GameObject::SetSprite(const std::string& sprite) {
  if (!image) image.emplace();
  image->sprite = sprite;
}

void GameObject::SetFill(float amount) {
  if (!image) image.emplace();
  image->fill = std::clamp(amount, 0.f, 1.f);
}

int GameObject::GetSiblingIndex() const {
  if (!parent) return 0;
  for (size_t i = 0; i < parent->children.size(); ++i)
    if (parent->children[i].get() == this) return static_cast<int>(i);
  return 0;
}

// The index is the final position, counted after the node has been taken out. Moving A to 2 in A B
// C D leaves B C D, then gives B C A D. Out-of-range values are clamped, so 99 means last here.
void GameObject::SetSiblingIndex(int index) {
  if (!parent) return;
  auto& list = parent->children;
  const int from = GetSiblingIndex();
  const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  StructureChanged();
  auto self = std::move(list[static_cast<size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(self));
}

// Splits the change evenly between both edges, so the middle stays put: going from 100 to 140 wide
// moves offsetMin.x by -20 and offsetMax.x by +20.
void Rect::SetSizeDelta(Vec2 size) {
  const Vec2 old = SizeDelta();
  const float dx = (size.x - old.x) / 2, dy = (size.y - old.y) / 2;
  offsetMin.x -= dx;
  offsetMax.x += dx;
  offsetMin.y -= dy;
  offsetMax.y += dy;
}

void Raise(const Event& event, const std::optional<Arg>& extra) {
  // Copied: an action may destroy the widget that raised it.
  const Event copy = event;
  for (const auto& b : copy) {
    // A binding that lacks its action, self or target is skipped. `extra`, the new value of a
    // widget, goes after the binding's own arguments. A BindingError is logged and the next
    // binding still runs; other exceptions leave the loop.
    if (!b.action || !b.self || !b.target) continue;
    Args args = b.args;
    if (extra) args.push_back(*extra);
    try {
      b.action->invoke(b.self, args);
    } catch (const BindingError& e) {
      if (auto* rt = Runtime::TryCurrent(); rt && rt->log)
        rt->log->Error(fmt::format("{}: {}", b.text, e.what()));
    }
  }
}

// Accepts min and max in either order. Rounding comes after the clamp and takes halves away from
// zero, so 2.5 in a range of 0 to 10 becomes 3.
void SliderPart::SetValueWithoutNotify(float v) {
  v = std::clamp(v, std::min(min, max), std::max(min, max));
  if (wholeNumbers) v = std::round(v);
  value = v;
}

// Compares the stored values, not the requested one: with wholeNumbers, setting 3.2 on a slider at
// 3 raises nothing.
void SliderPart::SetValue(float v) {
  const float before = value;
  SetValueWithoutNotify(v);
  if (value != before) Raise(onChange, Arg(static_cast<double>(value)));
}

void TogglePart::SetIsOn(bool on) {
  if (isOn == on) return;
  // Set before the handlers run, so they see the new state, and one that sets the same state again
  // returns at once instead of recursing.
  isOn = on;
  // Copies: a handler may remove the switch.
  const Event change = onChange, turned = on ? onTurnOn : onTurnOff;
  Raise(change, Arg(static_cast<int64_t>(on ? 1 : 0)));
  Raise(turned);
}

void InputPart::SetTextWithoutNotify(const std::string& t) {
  // The limit counts characters as the user sees them; a cut never splits one.
  text = characterLimit > 0 ? TruncateGraphemes(t, static_cast<size_t>(characterLimit))
                            : RepairUtf8(t);
}

// The comparison is made after the limit is applied, so typing a fourth letter into a full field
// of three raises no change.
void InputPart::SetText(const std::string& t) {
  const std::string before = text;
  SetTextWithoutNotify(t);
  if (text != before) Raise(onChange, Arg(text));
}

// Destroy marks only the node it is given, so a descendant learns its fate by looking up through
// its parents.
bool Doomed(const GameObject* node) {
  for (const GameObject* o = node; o; o = o->parent)
    if (o->markedForDestroy) return true;
  return false;
}

namespace {
// Each child's destructor calls this again for its own subtree, so Expire must tolerate being
// called more than once on the same object.
void ExpireAll(GameObject& o) {
  o.Expire();
  for (auto& c : o.components) c->Expire();
  for (auto& ch : o.children) ExpireAll(*ch);
}
}  // namespace

GameObject::~GameObject() {
  {
    // Leaves the index first, so FindById cannot hand out a node whose parts are already being
    // torn down.
    auto& nodes = Nodes();
    std::lock_guard lock(nodes.mu);
    nodes.byId.erase(id);
  }
  // Every reference into the subtree reads null before any part of it goes.
  ExpireAll(*this);
  // Children go first, then this node's components, newest first.
  children.clear();
  while (!components.empty()) components.pop_back();
  StructureChanged();
}

// Takes ownership and returns a plain pointer. It does not wake the child's components;
// Instantiate does that itself after attaching.
GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  child->parent = this;
  StructureChanged();
  children.push_back(std::move(child));
  return children.back().get();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  c->gameObject = this;
  StructureChanged();
  components.push_back(std::move(c));
  return components.back().get();
}

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent)
    if (!o->active) return false;
  return true;
}

std::string GameObject::Path() const { return parent ? parent->Path() + "/" + name : name; }

Scene::Scene(FrameLoop& loop) : loop_(loop) {
  updateHook_ = loop_.AddUpdate([this] { RunStartsAndUpdates(); });
  activityHook_ = loop_.AddActivityCheck([this] {
    if (GameObject::StructureEpoch() != walkedEpoch_) {
      // The tree changed since the last walk: look once, and remember what updates.
      const uint64_t epoch = GameObject::StructureEpoch();
      // When something still has to start or wants updates, this reports busy without recording
      // the epoch. Recording it then would make the next frame skip the full walk, and with it the
      // pending Start calls.
      const std::vector<Component*> live = Live();
      for (auto* c : live)
        if (!c->started || c->wantsUpdate) return true;
      KeepUpdaters(live);
      walkedEpoch_ = epoch;
      return Animations::AnyPlaying(*this);
    }
    for (auto* c : updaters_)
      if (c->wantsUpdate) return true;
    return Animations::AnyPlaying(*this);
  });
  lateHook_ = loop_.AddLateUpdate([this] { Animations::TickAll(*this, loop_.DeltaTime()); });
  endHook_ = loop_.AddEndOfFrame([this] { FlushDestroyed(); });
}

Scene::~Scene() {
  // The hooks capture `this`, so they must be removed before the scene is gone.
  Clear();
  loop_.RemoveHook(updateHook_);
  loop_.RemoveHook(endHook_);
  loop_.RemoveHook(activityHook_);
  loop_.RemoveHook(lateHook_);
}

GameObject* Scene::AddRoot(std::unique_ptr<GameObject> obj) {
  obj->parent = nullptr;
  GameObject::StructureChanged();
  roots_.push_back(std::move(obj));
  return roots_.back().get();
}

// Only the mark of each root is tested here; marked nodes further down are still visited, so
// callers that care test them again.
void Scene::ForEach(const std::function<void(Component*)>& fn) const {
  for (auto& r : roots_)
    if (!r->markedForDestroy) ForEachComponent(*r, fn);
}

// Collects first and calls afterwards, because an Awake may instantiate objects and change the
// lists being walked. The flag is set before the call, so a nested pass does not wake the same
// component twice.
void Scene::AwakeAll(const StepRunner& step) {
  std::vector<Component*> pending;
  ForEach([&](Component* c) {
    if (!c->awoken) pending.push_back(c);
  });
  for (auto* c : pending) {
    if (c->awoken) continue;  // a nested instantiation already woke it
    c->awoken = true;
    if (step) {
      step(*c, "Awake", [c] { c->Awake(); });
    } else {
      c->Awake();
    }
  }
}

void Scene::StartAll(const StepRunner& step) {
  std::vector<Component*> pending;
  ForEach([&](Component* c) {
    // Components on inactive nodes are left out; WalkStartsAndUpdates starts them once they are
    // shown, since SetActive raises the epoch.
    if (c->awoken && !c->started && c->gameObject->ActiveInHierarchy()) pending.push_back(c);
  });
  for (auto* c : pending) {
    c->started = true;
    if (step) {
      step(*c, "Start", [c] { c->Start(); });
    } else {
      c->Start();
    }
  }
}

void Scene::RunStartsAndUpdates() {
  if (GameObject::StructureEpoch() != walkedEpoch_) {
    WalkStartsAndUpdates();
    return;
  }
  // Nothing was added, shown, hidden or marked since the last walk: what is live is known.
  const size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    // An earlier Update in this loop may have destroyed this node. It is only marked until the end
    // of the frame, so the pointer can still be read.
    if (c->started && !c->gameObject->markedForDestroy) c->Update();
  }
  // A component that needs no updates drops out here and can come back only when a later walk
  // rebuilds the list.
  std::erase_if(updaters_, [](Component* c) { return c->noUpdate && !c->wantsUpdate; });
}

void Scene::WalkStartsAndUpdates() {
  // Starts below may change the tree again; then the next frame walks once more.
  walkedEpoch_ = GameObject::StructureEpoch();
  const std::vector<Component*> live = Live();
  // All starts run before the first update, so an Update can rely on its live neighbours having
  // started. Components added by a Start are not in `live` and wait for the next walk.
  for (auto* c : live)
    if (!c->started) {
      c->started = true;
      c->Start();
    }
  for (auto* c : live)
    if (c->started && !c->gameObject->markedForDestroy) c->Update();
  KeepUpdaters(live);
}

std::vector<Component*> Scene::Live() const {
  std::vector<Component*> live;
  ForEach([&](Component* c) {
    if (c->awoken && c->gameObject->ActiveInHierarchy() && !c->gameObject->markedForDestroy)
      live.push_back(c);
  });
  return live;
}

void Scene::KeepUpdaters(const std::vector<Component*>& live) {
  updaters_.clear();
  for (auto* c : live)
    if (c->started && !c->gameObject->markedForDestroy && (!c->noUpdate || c->wantsUpdate))
      updaters_.push_back(c);
}

// The object stays in the tree until FlushDestroyed, and a second call does nothing. Destroying a
// card in root/panel/card sets markedBelow on panel and root; for a second card the climb stops at
// panel, as the nodes above it are already flagged.
void Scene::Destroy(GameObject* obj) {
  if (!obj || obj->markedForDestroy) return;
  obj->markedForDestroy = true;
  for (GameObject* p = obj->parent; p && !p->markedBelow; p = p->parent) p->markedBelow = true;
  pendingDestroy_ = true;
  GameObject::StructureChanged();
}

void Scene::RemoveMarked(std::vector<std::unique_ptr<GameObject>>& list) {
  // Only branches that lead to a marked node are entered.
  for (auto& o : list)
    if (!o->markedForDestroy && o->markedBelow) {
      // Cleared before descending, so a Destroy made from an OnDestroy can set it again.
      o->markedBelow = false;
      RemoveMarked(o->children);
    }
  // Marked nodes leave the list before OnDestroy runs, so callbacks never meet the emptied slots.
  // They are freed when `gone` goes out of scope, after each of them has had its OnDestroy calls.
  std::vector<std::unique_ptr<GameObject>> gone;
  for (auto& o : list)
    if (o->markedForDestroy) gone.push_back(std::move(o));
  std::erase_if(list, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (auto& o : gone) ForEachComponent(*o, [](Component* c) { c->OnDestroy(); });
}

void Scene::FlushDestroyed() {
  if (!pendingDestroy_) return;
  // Reset before the removal, so a Destroy called from an OnDestroy raises it again and is handled
  // by the next flush at the latest.
  pendingDestroy_ = false;
  RemoveMarked(roots_);
}

void Scene::Clear() {
  for (auto& r : roots_) ForEachComponent(*r, [](Component* c) { c->OnDestroy(); });
  roots_.clear();
  animations.clear();
  playing.clear();
  updaters_.clear();
  pendingDestroy_ = false;
  // A value the counter, which starts at 0, does not reach in practice, so the next frame is sure
  // to walk the tree afresh.
  walkedEpoch_ = UINT64_MAX;
}

std::vector<Component*> Scene::FindByClass(const std::string& className) const {
  std::vector<Component*> out;
  ForEach([&](Component* c) {
    if (c->ClassName() == className) out.push_back(c);
  });
  return out;
}

// Tests a node before its children and root by root, so the first match in tree order wins.
// Inactive and marked nodes are included.
GameObject* Scene::FindFirst(const std::function<bool(const GameObject&)>& match) const {
  std::function<GameObject*(GameObject*)> find = [&](GameObject* o) -> GameObject* {
    if (match(*o)) return o;
    for (auto& ch : o->children)
      if (auto* f = find(ch.get())) return f;
    return nullptr;
  };
  for (auto& r : roots_)
    if (auto* f = find(r.get())) return f;
  return nullptr;
}

// The index spans all scenes, so the node's topmost parent must be one of this scene's roots; a
// node of another scene or a detached tree gives null. The lock covers only the lookup.
GameObject* Scene::FindById(uint64_t id) const {
  GameObject* found = nullptr;
  {
    auto& nodes = Nodes();
    std::lock_guard lock(nodes.mu);
    auto it = nodes.byId.find(id);
    if (it == nodes.byId.end()) return nullptr;
    found = it->second;
  }
  // Only a node in this scene's tree.
  const GameObject* root = found;
  while (root->parent) root = root->parent;
  for (auto& r : roots_)
    if (r.get() == root) return found;
  return nullptr;
}

const Template* Scene::FindTemplate(const std::string& name) const {
  if (!templates) return nullptr;
  auto it = templates->byName.find(name);
  return it == templates->byName.end() ? nullptr : it->second.get();
}

// Builds the copy detached, attaches it, then wakes it, so Awake already sees its place in the
// tree. Start is left to the next walk, which attaching has made due. A missing template or a
// LayoutError is logged and gives null.
GameObject* Scene::Instantiate(const Template* tpl, GameObject* parent) {
  auto* rt = Runtime::TryCurrent();
  if (!tpl || !templates) {
    if (rt && rt->log) rt->log->Error("Instantiate: no template");
    return nullptr;
  }
  std::unique_ptr<GameObject> copy;
  try {
    copy = BuildFromTemplate(*this, *tpl, parent);
  } catch (const LayoutError& e) {
    if (rt && rt->log) rt->log->Error(fmt::format("Instantiate {}: {}", tpl->name, e.what()));
    return nullptr;
  }
  GameObject* obj = parent ? parent->AddChild(std::move(copy)) : AddRoot(std::move(copy));
  // Only the copy wakes now: objects of the layout still waiting for their turn keep it.
  std::vector<Component*> pending;
  ForEachComponent(*obj, [&](Component* c) {
    if (!c->awoken) pending.push_back(c);
  });
  for (auto* c : pending) {
    if (c->awoken) continue;
    c->awoken = true;
    c->Awake();
  }
  return obj;
}

GameObject* Scene::FindObject(const std::string& name) const {
  return FindFirst([&name](const GameObject& o) { return o.name == name; });
}

}  // namespace kinwell::engine
