#pragma once
// Scene objects: named nodes with children and components (the controllers).
#include <memory>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "engine/loop.h"

namespace kinwell::engine {

class GameObject;
class Scene;

// A controller on a node. Creation handler (Awake) runs when the scene creates it, the
// first-frame handler (Start) before its first frame, Update every frame while active.
class Component : public Behaviour {
 public:
  ~Component() override = default;
  virtual const std::string& ClassName() const = 0;
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}

  GameObject* gameObject = nullptr;
  // Set by controllers whose Update does work every frame, so an idle app can sleep.
  bool wantsUpdate = false;
  bool awoken = false;
  bool started = false;
};

// Declares ClassName() for a controller whose table is registered under `Name`.
#define KINWELL_COMPONENT(Name)                          \
 public:                                                 \
  static const std::string& StaticClassName() {          \
    static const std::string n = #Name;                  \
    return n;                                            \
  }                                                      \
  const std::string& ClassName() const override { return StaticClassName(); }

class GameObject {
 public:
  explicit GameObject(std::string name) : name(std::move(name)) {}
  ~GameObject();

  std::string name;
  bool active = true;
  bool dontDestroyOnLoad = false;
  bool markedForDestroy = false;
  GameObject* parent = nullptr;
  std::vector<std::unique_ptr<GameObject>> children;
  std::vector<std::unique_ptr<Component>> components;

  GameObject* AddChild(std::unique_ptr<GameObject> child);
  Component* AddComponent(std::unique_ptr<Component> c);
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  // Active itself and all its parents.
  bool ActiveInHierarchy() const;
  std::string Path() const;
};

// The scene: root objects, the creation order, and destruction at the end of the frame.
class Scene {
 public:
  explicit Scene(FrameLoop& loop);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  GameObject* AddRoot(std::unique_ptr<GameObject> obj);
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
  // Runs creation handlers of components not yet created, in scene order.
  void AwakeAll();
  // Runs first-frame handlers of created components not yet started, in scene order.
  void StartAll();
  // Marks for destruction; the object goes at the end of the frame.
  void Destroy(GameObject* obj);
  void FlushDestroyed();
  // Destroys everything now (the app closes).
  void Clear();

  // Live components of a class name, in scene order.
  std::vector<Component*> FindByClass(const std::string& className) const;
  template <typename T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    ForEach([&](Component* c) { if (auto* t = dynamic_cast<T*>(c)) out.push_back(t); });
    return out;
  }
  GameObject* FindObject(const std::string& name) const;
  void ForEach(const std::function<void(Component*)>& fn) const;

 private:
  void RunStartsAndUpdates();
  void RemoveMarked(std::vector<std::unique_ptr<GameObject>>& list);

  FrameLoop& loop_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> awakened_;
  HookId updateHook_ = 0, endHook_ = 0, activityHook_ = 0;
};

}  // namespace kinwell::engine

namespace kinwell::engine {
template <typename F>
bool BindRef(F*& slot, GameObject* target) {
  if constexpr (std::is_same_v<F, GameObject>) {
    slot = target;
    return target != nullptr;
  } else {
    slot = target ? target->GetComponent<F>() : nullptr;
    return slot != nullptr;
  }
}

template <typename F>
GameObject* RefNode(F* slot) {
  if constexpr (std::is_same_v<F, GameObject>) return slot;
  else return slot ? slot->gameObject : nullptr;
}
}  // namespace kinwell::engine
