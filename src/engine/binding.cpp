/*
 * Turns action arguments, floats and JSON values into the forms that class tables work with, and
 * keeps those tables by class name. The typed JSON readers share one template that rethrows json's
 * exceptions as BindingError, naming the field. A ClassBuilder passes its table to Add from its
 * destructor, so a class can be found only once its builder has gone out of scope.
 */
#include "engine/binding.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kinwell::engine {

std::string ArgToText(const Arg& a) {
  if (auto* i = std::get_if<int64_t>(&a)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&a)) return FloatText(*d, false);
  return std::get<std::string>(a);
}

// `single` narrows first: 0.1f widened to double gives "0.1" with it and "0.10000000149011612"
// without.
std::string FloatText(double v, bool single) {
  // fmt's default for floating point is the shortest text that reads back the same value.
  std::string s = single ? fmt::format("{}", static_cast<float>(v)) : fmt::format("{}", v);
  return s;
}

std::string JsonFieldError(const std::string& field, const char* what) {
  std::string out = "field '";
  out.append(field).append("' has the wrong type: ").append(what);
  return out;
}

namespace {
template <typename V>
V JsonFieldGet(const nlohmann::json& j, const std::string& field) {
  try {
    return j.get<V>();
  } catch (const nlohmann::json::exception& e) {
    throw BindingError(JsonFieldError(field, e.what()));
  }
}
}  // namespace

bool JsonFieldBool(const nlohmann::json& j, const std::string& field) {
  return JsonFieldGet<bool>(j, field);
}
int64_t JsonFieldInt(const nlohmann::json& j, const std::string& field) {
  return JsonFieldGet<int64_t>(j, field);
}
uint64_t JsonFieldUnsigned(const nlohmann::json& j, const std::string& field) {
  return JsonFieldGet<uint64_t>(j, field);
}
double JsonFieldDouble(const nlohmann::json& j, const std::string& field) {
  return JsonFieldGet<double>(j, field);
}
std::string JsonFieldString(const nlohmann::json& j, const std::string& field) {
  return JsonFieldGet<std::string>(j, field);
}

ClassRegistry& ClassRegistry::Get() {
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::Add(ClassInfo info) {
  // operator[] makes an empty entry for a new class, so an empty name means nothing was added yet.
  auto& slot = classes_[info.name];
  // Several builders may add to one class (the scene adds references later).
  if (slot.name.empty()) {
    slot = std::move(info);
    return;
  }
  // On a repeated key the later entry wins; keys that `info` lacks stay as they were.
  for (auto& [k, v] : info.actions) slot.actions[k] = std::move(v);
  for (auto& [k, v] : info.fields) slot.fields[k] = std::move(v);
  for (auto& [k, v] : info.references) slot.references[k] = std::move(v);
  if (info.self) slot.self = std::move(info.self);
  if (info.create) slot.create = std::move(info.create);
}

// The pointer outlives later Adds: map nodes do not move, and a repeated class is merged in place.
const ClassInfo* ClassRegistry::Find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

std::vector<std::string> ClassRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : classes_) out.push_back(k);
  return out;
}

}  // namespace kinwell::engine
