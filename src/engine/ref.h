#pragma once
// References between scene objects. A Ref to a node or a component reads as null once its
// target is destroyed, or marked to go at the end of this frame, so a controller that keeps
// one never reaches freed memory and treats a card on its way out as gone.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace kinwell::engine {

class GameObject;
class Component;

// What a Ref watches. The token dies with the object (or earlier, through Expire, when a
// subtree is torn down, so nothing in it reads its neighbours half destroyed).
class Trackable {
 public:
  Trackable() = default;
  // A copy is another object with a token of its own.
  Trackable(const Trackable&) : Trackable() {}
  Trackable& operator=(const Trackable&) { return *this; }
  ~Trackable() = default;

  std::weak_ptr<const char> Token() const { return token_; }
  void Expire() { token_.reset(); }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

// True when `node` or one of its parents is marked for destruction.
bool Doomed(const GameObject* node);

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}             // NOLINT: reads like a pointer
  Ref(T* target) { Reset(target); }  // NOLINT
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset(nullptr);
    return *this;
  }

  // The target, or null when it is gone or going.
  T* get() const {
    if (!ptr_ || token_.expired()) return nullptr;
    if constexpr (std::is_same_v<std::remove_const_t<T>, GameObject>) {
      if (Doomed(ptr_)) return nullptr;
    } else {
      if (Doomed(ptr_->gameObject)) return nullptr;
    }
    return ptr_;
  }
  operator T*() const { return get(); }  // NOLINT: a Ref is used where a pointer was
  T* operator->() const { return get(); }

 private:
  void Reset(T* target) {
    ptr_ = target;
    token_ = target ? static_cast<const Trackable*>(target)->Token() : std::weak_ptr<const char>();
  }
  T* ptr_ = nullptr;
  std::weak_ptr<const char> token_;
};

}  // namespace kinwell::engine
