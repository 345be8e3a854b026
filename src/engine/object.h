#pragma once
// Scene objects: named nodes with children and components (the controllers).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "engine/loop.h"
#include "engine/ref.h"

namespace kinwell::engine {

class GameObject;
class Scene;

// A controller on a node. Creation handler (Awake) runs when the scene creates it, the
// first-frame handler (Start) before its first frame, Update every frame while active.
class Component : public Behaviour, public Trackable {
 public:
  ~Component() override = default;
  virtual const std::string& ClassName() const = 0;
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() { noUpdate = true; }
  virtual void OnDestroy() {}

  GameObject* gameObject = nullptr;
  // Set by controllers whose Update does work every frame, so an idle app can sleep.
  bool wantsUpdate = false;
  // Set by the base Update when it runs: the frame stops visiting this component.
  bool noUpdate = false;
  bool awoken = false;
  bool started = false;
};

// Declares ClassName() for a controller whose table is registered under `Name`.
#define KINWELL_COMPONENT(Name)                 \
 public:                                        \
  static const std::string& StaticClassName() { \
    static const std::string n = #Name;         \
    return n;                                   \
  }                                             \
  const std::string& ClassName() const override { return StaticClassName(); }

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// Where a node sits in its parent: anchors are fractions of the parent's box (0,0 lower
// left, 1,1 upper right), offsets are pixels from those anchors. A node without a rect
// flows where its CSS class puts it.
struct Rect {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{-50, -50}, offsetMax{50, 50};
  bool operator==(const Rect&) const = default;
  // The size beyond the anchored span; setting it keeps the box centred where it was.
  Vec2 SizeDelta() const { return {offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y}; }
  void SetSizeDelta(Vec2 size);
};

class Template;
class Scene;

// An action reached by an event of a widget: the component that declares it and the
// arguments given in the layout (a change event appends its new value).
struct EventBinding {
  Ref<Component> target;  // a binding whose controller is gone does nothing
  const ActionInfo* action = nullptr;
  void* self = nullptr;
  Args args;
  std::string text;  // "Object.Action", for messages
};
using Event = std::vector<EventBinding>;
// Runs every binding of `event` with `extra` appended when given; a failing binding is
// logged and the others still run.
void Raise(const Event& event, const std::optional<Arg>& extra = std::nullopt);

struct TextPart {
  std::string text;
  float fontSize = 40;
  bool operator==(const TextPart&) const = default;
};
struct ImagePart {
  std::string sprite;
  float fill = 1;
  std::string color;  // CSS colour; empty: the class decides
  bool operator==(const ImagePart&) const = default;
};
struct ButtonPart {
  bool interactable = true;
  Event onClick;
};
struct SliderPart {
  float min = 0, max = 1, value = 0;
  bool wholeNumbers = false;
  Event onChange;
  // Clamps (and rounds) v; raises the change event when the value moved.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
};
struct TogglePart {
  bool isOn = false;
  Event onChange, onTurnOn, onTurnOff;
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn = on; }
};
struct InputPart {
  std::string text, placeholder;
  int characterLimit = 0;  // 0: no limit
  Event onChange, onEndEdit;
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
};
struct ScrollPart {
  bool horizontal = false;
  float position = 0;  // normalised: 0 start, 1 end
  bool operator==(const ScrollPart&) const = default;
};
struct LayoutGroupPart {
  float spacing = 0;
  // left, right, top, bottom
  std::array<float, 4> insets{0, 0, 0, 0};
  bool operator==(const LayoutGroupPart&) const = default;
};
struct GroupPart {
  float alpha = 1;
  bool interactable = true;
};
struct DragPart {
  Event onDrag, onEndDrag;
};

// A widget part few nodes have, kept out of line: it costs a node a pointer instead of its
// whole size, so the fields read for every node each frame stay on fewer cache lines. Used
// as a std::optional is.
template <typename T>
class RarePart {
 public:
  RarePart() = default;
  RarePart(std::nullopt_t) {}  // NOLINT: reads like an optional
  RarePart(const RarePart& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  RarePart(RarePart&&) noexcept = default;
  RarePart& operator=(const RarePart& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  RarePart& operator=(RarePart&&) noexcept = default;
  RarePart& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  RarePart& operator=(T value) {
    p_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  RarePart& operator=(const std::optional<T>& value) {
    p_ = value ? std::make_unique<T>(*value) : nullptr;
    return *this;
  }
  template <typename... A>
  T& emplace(A&&... args) {
    p_ = std::make_unique<T>(std::forward<A>(args)...);
    return *p_;
  }
  void reset() { p_.reset(); }
  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }

 private:
  std::unique_ptr<T> p_;
};

class GameObject : public Trackable {
 public:
  explicit GameObject(std::string name);
  ~GameObject();

  // What is drawn comes first, small parts before large ones: the web UI's tracker reads
  // these fields of every node after each frame, so they share as few cache lines as can be.
  std::string name;
  // Unique for the program's run; the web UI names nodes by it.
  const uint64_t id;
  bool active = true;
  float alpha = 1;
  Vec2 position;  // local position: moves the box from where its rect puts it
  Vec2 scale{1, 1};
  std::optional<Rect> rect;
  std::string cssClass;
  // What assistive technology is told: `label` names the node (an icon button, a picture
  // that carries meaning), `valueText` says a slider's or a bar's value; "{Node}" in either
  // stands for the text of that node nearby. `role` is one of AccessRoles().
  std::string label, valueText, role;
  // A choice's state: chosen while the nearest node named `checkedBy` is shown, or while its
  // own picture is `checkedSprite`. `live` ("polite", "assertive") has what the node shows
  // said when it appears or its words change; with `liveWhen`, only while the nearest node of
  // that name is shown (a popup's result, once its count has run).
  std::string checkedBy, checkedSprite, live, liveWhen;
  std::optional<ScrollPart> scroll;
  std::optional<GroupPart> group;
  std::optional<LayoutGroupPart> layoutGroup;
  std::optional<TextPart> text;
  std::optional<ImagePart> image;
  std::optional<ButtonPart> button;
  RarePart<TogglePart> toggle;
  RarePart<SliderPart> slider;
  RarePart<InputPart> input;
  RarePart<DragPart> drag;
  // Set on the root of a template's copy.
  const Template* fromTemplate = nullptr;

  void SetActive(bool on);
  // Widget parts from code; a missing part is added.
  void SetText(const std::string& t);
  std::string GetText() const { return text ? text->text : std::string(); }
  void SetSprite(const std::string& sprite);
  void SetFill(float amount);
  // Order among the parent's children (the order drawn, top to bottom in a layout group).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the children's range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  GameObject* Find(const std::string& childName) const;  // direct or deeper child by name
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
  // Moves whenever what a frame starts or updates may have changed (a node added, removed,
  // shown, hidden, reordered or marked; a component added), so idle frames skip the tree.
  static uint64_t StructureEpoch();
  static void StructureChanged();
  // Some node below is marked for destruction: the end of the frame looks only there.
  bool markedBelow = false;
  std::string Path() const;
};

// Every component of `node` and of the nodes below it, depth first.
void ForEachComponent(const GameObject& node, const std::function<void(Component*)>& fn);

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
  // Runs one start-up handler of a component; the app wraps each in an action of its own.
  using StepRunner =
      std::function<void(Component& c, const char* handler, const std::function<void()>& run)>;
  void AwakeAll(const StepRunner& step = {});
  // Runs first-frame handlers of created components not yet started, in scene order.
  void StartAll(const StepRunner& step = {});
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
    ForEach([&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    });
    return out;
  }
  GameObject* FindObject(const std::string& name) const;
  GameObject* FindById(uint64_t id) const;
  // The first node, depth first from the roots in order, that `match` accepts.
  GameObject* FindFirst(const std::function<bool(const GameObject&)>& match) const;
  void ForEach(const std::function<void(Component*)>& fn) const;

  // Copies `tpl` as the last child of `parent` (a root when null): its components are
  // created and bound, their creation handlers run now, their first-frame handlers before
  // the next frame. Returns null (with an error log) when the copy cannot be made.
  GameObject* Instantiate(const Template* tpl, GameObject* parent);
  template <typename T>
  T* Instantiate(const Template* tpl, GameObject* parent) {
    GameObject* o = Instantiate(tpl, parent);
    return o ? o->GetComponentInChildren<T>() : nullptr;
  }
  // The layout's templates, set when the scene is built.
  const Template* FindTemplate(const std::string& name) const;
  struct TemplateStore;
  std::shared_ptr<TemplateStore> templates;
  // Live animations by creation order (they add themselves when created), and the playing
  // ones among them: only those are ticked, after the routines.
  std::map<uint64_t, class Animation*> animations, playing;
  // Nodes a controller builds only when they come into view (rows of a long list): a script
  // that names or lists nodes has them built first. Set by that controller while any wait.
  std::function<void()> buildDeferred;

 private:
  void RunStartsAndUpdates();
  void RemoveMarked(std::vector<std::unique_ptr<GameObject>>& list);
  // Starts and updates by walking the whole tree; remembers what updates every frame.
  void WalkStartsAndUpdates();
  // Awoken components on active nodes not marked for destruction, in scene order.
  std::vector<Component*> Live() const;
  void KeepUpdaters(const std::vector<Component*>& live);

  FrameLoop& loop_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> awakened_;
  // Live started components that may do work in Update, in scene order; valid while the
  // structure epoch stays at walkedEpoch_.
  std::vector<Component*> updaters_;
  uint64_t walkedEpoch_ = UINT64_MAX;
  bool pendingDestroy_ = false;
  HookId updateHook_ = 0, endHook_ = 0, activityHook_ = 0, lateHook_ = 0;
};

}  // namespace kinwell::engine

namespace kinwell::engine {
template <typename F>
bool BindRef(Ref<F>& slot, GameObject* target) {
  if constexpr (std::is_same_v<F, GameObject>) {
    slot = target;
  } else {
    slot = target ? target->GetComponent<F>() : nullptr;
  }
  return slot.get() != nullptr;
}

template <typename F>
GameObject* RefNode(const Ref<F>& slot) {
  if constexpr (std::is_same_v<F, GameObject>) return slot.get();
  else return slot ? slot->gameObject : nullptr;
}
}  // namespace kinwell::engine
