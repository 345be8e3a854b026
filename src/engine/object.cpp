#include "engine/object.h"

#include <algorithm>

namespace kinwell::engine {

GameObject::~GameObject() {
  // Children go first, then this node's components, newest first.
  children.clear();
  while (!components.empty()) components.pop_back();
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  c->gameObject = this;
  components.push_back(std::move(c));
  return components.back().get();
}

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent)
    if (!o->active) return false;
  return true;
}

std::string GameObject::Path() const {
  return parent ? parent->Path() + "/" + name : name;
}

Scene::Scene(FrameLoop& loop) : loop_(loop) {
  updateHook_ = loop_.AddUpdate([this] { RunStartsAndUpdates(); });
  activityHook_ = loop_.AddActivityCheck([this] {
    bool busy = false;
    ForEach([&](Component* c) {
      if (!c->gameObject->ActiveInHierarchy()) return;
      if ((c->awoken && !c->started) || c->wantsUpdate) busy = true;
    });
    return busy;
  });
  endHook_ = loop_.AddEndOfFrame([this] { FlushDestroyed(); });
}

Scene::~Scene() {
  Clear();
  loop_.RemoveHook(updateHook_);
  loop_.RemoveHook(endHook_);
  loop_.RemoveHook(activityHook_);
}

GameObject* Scene::AddRoot(std::unique_ptr<GameObject> obj) {
  obj->parent = nullptr;
  roots_.push_back(std::move(obj));
  return roots_.back().get();
}

namespace {
void Walk(const GameObject& o, const std::function<void(Component*)>& fn) {
  for (auto& c : o.components) fn(c.get());
  for (auto& ch : o.children) Walk(*ch, fn);
}
}  // namespace

void Scene::ForEach(const std::function<void(Component*)>& fn) const {
  for (auto& r : roots_)
    if (!r->markedForDestroy) Walk(*r, fn);
}

void Scene::AwakeAll() {
  std::vector<Component*> pending;
  ForEach([&](Component* c) { if (!c->awoken) pending.push_back(c); });
  for (auto* c : pending) {
    c->awoken = true;
    c->Awake();
  }
}

void Scene::StartAll() {
  std::vector<Component*> pending;
  ForEach([&](Component* c) {
    if (c->awoken && !c->started && c->gameObject->ActiveInHierarchy()) pending.push_back(c);
  });
  for (auto* c : pending) {
    c->started = true;
    c->Start();
  }
}

void Scene::RunStartsAndUpdates() {
  std::vector<Component*> live;
  ForEach([&](Component* c) {
    if (c->awoken && c->gameObject->ActiveInHierarchy() && !c->gameObject->markedForDestroy)
      live.push_back(c);
  });
  for (auto* c : live)
    if (!c->started) {
      c->started = true;
      c->Start();
    }
  for (auto* c : live)
    if (c->started && !c->gameObject->markedForDestroy) c->Update();
}

void Scene::Destroy(GameObject* obj) {
  if (obj) obj->markedForDestroy = true;
}

void Scene::RemoveMarked(std::vector<std::unique_ptr<GameObject>>& list) {
  for (auto& o : list)
    if (!o->markedForDestroy) RemoveMarked(o->children);
  std::vector<std::unique_ptr<GameObject>> gone;
  for (auto& o : list)
    if (o->markedForDestroy) gone.push_back(std::move(o));
  std::erase_if(list, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (auto& o : gone) Walk(*o, [](Component* c) { c->OnDestroy(); });
}

void Scene::FlushDestroyed() { RemoveMarked(roots_); }

void Scene::Clear() {
  for (auto& r : roots_) Walk(*r, [](Component* c) { c->OnDestroy(); });
  roots_.clear();
}

std::vector<Component*> Scene::FindByClass(const std::string& className) const {
  std::vector<Component*> out;
  ForEach([&](Component* c) { if (c->ClassName() == className) out.push_back(c); });
  return out;
}

GameObject* Scene::FindObject(const std::string& name) const {
  std::function<GameObject*(GameObject*)> find = [&](GameObject* o) -> GameObject* {
    if (o->name == name) return o;
    for (auto& ch : o->children)
      if (auto* f = find(ch.get())) return f;
    return nullptr;
  };
  for (auto& r : roots_)
    if (auto* f = find(r.get())) return f;
  return nullptr;
}

}  // namespace kinwell::engine
