#pragma once
// What a controller class declares by name: its inspectable fields and public actions,
// reached by the layout, the script runner and the web UI through the same table.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kinwell::engine {

class Component;
class Template;

// An action argument: an integer, a float or a word / quoted text.
using Arg = std::variant<int64_t, double, std::string>;
using Args = std::vector<Arg>;

// Thrown when arguments do not fit an action or a value does not fit a field.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ArgToText(const Arg& a);

template <typename T>
T ConvertArg(const Arg& a);

class GameObject;

// Actions and fields take the object as `void*` pointing at the exact class, so that
// plain models (the live level progress) can be bound as well as components.
struct ActionInfo {
  std::string name;
  size_t arity = 0;
  std::function<void(void*, const Args&)> invoke;
};

struct FieldInfo {
  std::string name;
  std::function<std::string(const void*)> get;
  std::function<void(void*, const nlohmann::json&)> set;
};

// A layout reference: a member pointing at another object's component or at a node.
struct RefInfo {
  std::string name;
  // Binds the member to `target`; false when the target lacks the needed component.
  std::function<bool(void*, GameObject*)> bind;
  std::string wants;  // what the target must carry, for error messages
  // The node the member points at now, or null.
  std::function<GameObject*(const void*)> node;
  // Set for a member `const Template*`: the layout names a template.
  std::function<void(void*, const Template*)> bindTemplate;
};

class ClassInfo {
 public:
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  // From a component of this class to the `void*` its actions and fields take.
  std::function<void*(Component*)> self;
  std::map<std::string, ActionInfo> actions;
  std::map<std::string, FieldInfo> fields;
  std::map<std::string, RefInfo> references;

  const ActionInfo* FindAction(const std::string& n) const {
    auto it = actions.find(n);
    return it == actions.end() ? nullptr : &it->second;
  }
  const FieldInfo* FindField(const std::string& n) const {
    auto it = fields.find(n);
    return it == fields.end() ? nullptr : &it->second;
  }
  const RefInfo* FindRef(const std::string& n) const {
    auto it = references.find(n);
    return it == references.end() ? nullptr : &it->second;
  }
};

class ClassRegistry {
 public:
  static ClassRegistry& Get();
  void Add(ClassInfo info);
  const ClassInfo* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, ClassInfo> classes_;
};

// Shortest round-trip text of a float or double ("50", "1.75", "101.2").
std::string FloatText(double v, bool single);

// Scalar fields read their value through these (binding.cpp), so a header that registers
// only scalar fields needs no more than json_fwd.hpp. They throw BindingError naming `field`.
bool JsonFieldBool(const nlohmann::json& j, const std::string& field);
int64_t JsonFieldInt(const nlohmann::json& j, const std::string& field);
uint64_t JsonFieldUnsigned(const nlohmann::json& j, const std::string& field);
double JsonFieldDouble(const nlohmann::json& j, const std::string& field);
std::string JsonFieldString(const nlohmann::json& j, const std::string& field);
std::string JsonFieldError(const std::string& field, const char* what);

// Fields of other types (lists, structs) go through json itself: the file that registers
// one includes <nlohmann/json.hpp>. `J` keeps the use dependent until then.
template <typename J = nlohmann::json, typename T>
std::string JsonFieldText(const T& v) {
  return J(v).dump(-1, ' ', false, J::error_handler_t::replace);
}

template <typename F, typename J>
F JsonFieldValue(const J& j, const std::string& field) {
  if constexpr (std::is_same_v<F, bool>) {
    return JsonFieldBool(j, field);
  } else if constexpr (std::is_enum_v<F>) {
    return static_cast<F>(JsonFieldInt(j, field));
  } else if constexpr (std::is_integral_v<F> && std::is_unsigned_v<F>) {
    return static_cast<F>(JsonFieldUnsigned(j, field));
  } else if constexpr (std::is_integral_v<F>) {
    return static_cast<F>(JsonFieldInt(j, field));
  } else if constexpr (std::is_floating_point_v<F>) {
    return static_cast<F>(JsonFieldDouble(j, field));
  } else if constexpr (std::is_same_v<F, std::string>) {
    return JsonFieldString(j, field);
  } else {
    try {
      return j.template get<F>();
    } catch (const typename J::exception& e) {
      throw BindingError(JsonFieldError(field, e.what()));
    }
  }
}

template <typename T>
std::string FieldToText(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<int64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FloatText(static_cast<double>(v), std::is_same_v<T, float>);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::is_convertible_v<T, std::string>) {
    // Built by appending: g++ 12 warns falsely on "..." + std::string(...) here.
    std::string out = "\"";
    out.append(std::string(v));
    out.push_back('"');
    return out;
  } else {
    return JsonFieldText(v);
  }
}

template <typename F>
class Ref;
template <typename F>
bool BindRef(Ref<F>& slot, GameObject* target);
template <typename F>
GameObject* RefNode(const Ref<F>& slot);

template <typename F>
std::string RefTypeName() {
  if constexpr (requires { F::StaticClassName(); }) return F::StaticClassName();
  else return "a node";
}

// Builds a class's table into a registry:
//   ClassBuilder<T>(registry, "Name").Action("X", &T::X).Field("f", &T::f).
template <typename T>
class ClassBuilder {
 public:
  ClassBuilder(ClassRegistry& into, std::string name) : into_(into) {
    info_.name = std::move(name);
    if constexpr (std::is_base_of_v<Component, T>) {
      if constexpr (std::is_default_constructible_v<T>)
        info_.create = [] { return std::make_unique<T>(); };
      info_.self = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
    }
  }

  template <typename R, typename... P>
  ClassBuilder& Action(const std::string& name, R (T::*fn)(P...)) {
    info_.actions[name] = ActionInfo{name, sizeof...(P), [fn](void* o, const Args& args) {
                                       CallWith<R, P...>(*static_cast<T*>(o), fn, args,
                                                         std::index_sequence_for<P...>{});
                                     }};
    return *this;
  }

  template <typename F>
  ClassBuilder& Field(const std::string& name, F T::*member) {
    info_.fields[name] = FieldInfo{
        name, [member](const void* o) { return FieldToText(static_cast<const T*>(o)->*member); },
        [member, name](void* o, const nlohmann::json& j) {
          static_cast<T*>(o)->*member = JsonFieldValue<F>(j, name);
        }};
    return *this;
  }

  // A member `const Template* T::*`: the layout names a template.
  ClassBuilder& Ref(const std::string& name, const Template* T::*member) {
    RefInfo r;
    r.name = name;
    r.wants = "a template";
    r.bind = [](void*, GameObject*) { return false; };
    r.node = [](const void*) -> GameObject* { return nullptr; };
    r.bindTemplate = [member](void* o, const Template* t) { static_cast<T*>(o)->*member = t; };
    info_.references[name] = std::move(r);
    return *this;
  }

  // A member `Ref<F> T::*` bound to the component F on the named object (or the node
  // itself when F is GameObject).
  template <typename F>
  ClassBuilder& Ref(const std::string& name, ::kinwell::engine::Ref<F> T::*member) {
    info_.references[name] = RefInfo{name,
                                     [member](void* o, GameObject* target) -> bool {
                                       return BindRef(static_cast<T*>(o)->*member, target);
                                     },
                                     RefTypeName<F>(),
                                     [member](const void* o) -> GameObject* {
                                       return RefNode(static_cast<const T*>(o)->*member);
                                     },
                                     {}};
    return *this;
  }

  ~ClassBuilder() { into_.Add(std::move(info_)); }

 private:
  template <typename R, typename... P, size_t... I>
  static void CallWith(T& obj, R (T::*fn)(P...), const Args& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(P))
      throw BindingError("takes " + std::to_string(sizeof...(P)) + " argument(s), got " +
                         std::to_string(args.size()));
    (obj.*fn)(ConvertArg<std::decay_t<P>>(args[I])...);
  }

  ClassRegistry& into_;
  ClassInfo info_;
};

template <typename T>
T ConvertArg(const Arg& a) {
  if constexpr (std::is_same_v<T, std::string>) {
    return ArgToText(a);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (auto* i = std::get_if<int64_t>(&a)) return *i != 0;
    if (auto* s = std::get_if<std::string>(&a)) {
      if (*s == "true" || *s == "on") return true;
      if (*s == "false" || *s == "off") return false;
    }
    throw BindingError("expected true or false, got " + ArgToText(a));
  } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
    // A value that does not fit the parameter would wrap into a different one.
    using I = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
    using U = typename I::type;
    if (auto* i = std::get_if<int64_t>(&a)) {
      if (!std::in_range<U>(*i))
        throw BindingError("the number " + ArgToText(a) + " is out of range");
      return static_cast<T>(*i);
    }
    throw BindingError("expected an integer, got " + ArgToText(a));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (auto* i = std::get_if<int64_t>(&a)) return static_cast<T>(*i);
    if (auto* d = std::get_if<double>(&a)) {
      if (!std::isfinite(*d) || std::abs(*d) > static_cast<double>(std::numeric_limits<T>::max()))
        throw BindingError("the number " + ArgToText(a) + " is out of range");
      return static_cast<T>(*d);
    }
    throw BindingError("expected a number, got " + ArgToText(a));
  } else {
    static_assert(sizeof(T) == 0, "unsupported action argument type");
  }
}

}  // namespace kinwell::engine

// Defines the function that adds a controller's table to a registry. Nothing runs before
// main: each layer lists its classes and the app wiring calls those lists once.
//   KINWELL_CLASS_TABLE(UI_Manager, .Action("OnClick_X", &UI_Manager::OnClick_X))
#define KINWELL_CLASS_TABLE(T, ...)                                        \
  void KinwellClassTable_##T(::kinwell::engine::ClassRegistry& registry) { \
    ::kinwell::engine::ClassBuilder<T> builder(registry, #T);              \
    (void)builder __VA_ARGS__;                                             \
  }
// For a layer's list: KINWELL_LAYER_CLASSES(X) X(A) X(B) ... then
// KINWELL_LAYER_CLASSES(KINWELL_DECLARE_CLASS_TABLE) and, in its Register function,
// KINWELL_LAYER_CLASSES(KINWELL_ADD_CLASS_TABLE).
#define KINWELL_DECLARE_CLASS_TABLE(T) \
  void KinwellClassTable_##T(::kinwell::engine::ClassRegistry&);
#define KINWELL_ADD_CLASS_TABLE(T) KinwellClassTable_##T(registry);
