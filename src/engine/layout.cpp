#include "engine/layout.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

#include <fmt/format.h>

namespace kinwell::engine {
namespace fs = std::filesystem;
namespace {

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw LayoutError(fmt::format("{}: cannot be read", path));
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    throw LayoutError(fmt::format("{}: not valid JSON: {}", path, e.what()));
  }
}

struct PendingRef {
  void* self;
  const RefInfo* ref;
  std::string target;
  std::string where;
};

struct Builder {
  const LayoutFiles& layout;
  std::string file;
  std::vector<PendingRef> refs;
  std::multimap<std::string, GameObject*> byName;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw LayoutError(fmt::format("{}: {}: {}", file, where, what));
  }

  // "${key}" stands for a value of settings.json.
  nlohmann::json Resolve(const nlohmann::json& v, const std::string& where) const {
    if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      if (s.size() > 3 && s.rfind("${", 0) == 0 && s.back() == '}') {
        const std::string key = s.substr(2, s.size() - 3);
        if (!layout.settings.contains(key)) Fail(where, fmt::format("unknown setting '{}'", key));
        return layout.settings[key];
      }
    }
    return v;
  }

  std::unique_ptr<GameObject> Node(const nlohmann::json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "an object must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string()) Fail(where, "an object needs a text 'name'");
    auto obj = std::make_unique<GameObject>(j["name"].get<std::string>());
    const std::string here = fmt::format("{} '{}'", where, obj->name);
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail(here, "'active' must be true or false");
      obj->active = j["active"].get<bool>();
    }
    byName.emplace(obj->name, obj.get());
    if (j.contains("components")) {
      if (!j["components"].is_array()) Fail(here, "'components' must be a list");
      for (const auto& cj : j["components"]) Component(*obj, cj, here);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail(here, "'children' must be a list");
      size_t i = 0;
      for (const auto& ch : j["children"])
        obj->AddChild(Node(ch, fmt::format("{}/children[{}]", here, i++)));
    }
    return obj;
  }

  void Component(GameObject& obj, const nlohmann::json& cj, const std::string& where) {
    if (!cj.is_object() || !cj.contains("class") || !cj["class"].is_string())
      Fail(where, "a component needs a text 'class'");
    const std::string cls = cj["class"].get<std::string>();
    const std::string here = fmt::format("{} component {}", where, cls);
    const ClassInfo* info = ClassRegistry::Get().Find(cls);
    if (!info || !info->create) Fail(here, "no controller of that class");
    auto* comp = obj.AddComponent(info->create());
    void* self = info->self(comp);
    if (cj.contains("fields")) {
      for (const auto& [name, value] : cj["fields"].items()) {
        const FieldInfo* f = info->FindField(name);
        if (!f) Fail(here, fmt::format("unknown field '{}'", name));
        try {
          f->set(self, Resolve(value, here));
        } catch (const BindingError& e) {
          Fail(here, e.what());
        }
      }
    }
    if (cj.contains("refs")) {
      for (const auto& [name, value] : cj["refs"].items()) {
        const RefInfo* r = info->FindRef(name);
        if (!r) Fail(here, fmt::format("unknown reference '{}'", name));
        if (!value.is_string()) Fail(here, fmt::format("reference '{}' must name an object", name));
        refs.push_back(PendingRef{self, r, value.get<std::string>(), here});
      }
    }
  }

  void BindRefs() {
    for (const auto& p : refs) {
      auto [lo, hi] = byName.equal_range(p.target);
      if (lo == hi) Fail(p.where, fmt::format("reference '{}' names no object '{}'", p.ref->name, p.target));
      if (std::next(lo) != hi)
        Fail(p.where, fmt::format("reference '{}': more than one object is named '{}'", p.ref->name, p.target));
      if (!p.ref->bind(p.self, lo->second))
        Fail(p.where, fmt::format("reference '{}': object '{}' has no {}", p.ref->name, p.target,
                                  p.ref->wants));
    }
  }
};

}  // namespace

LayoutFiles LoadLayout(const std::string& dir) {
  LayoutFiles files;
  files.dir = dir;
  files.settings = ReadJson((fs::path(dir) / "settings.json").string());
  if (!files.settings.is_object())
    throw LayoutError(fmt::format("{}/settings.json: must be a JSON object", dir));
  files.scene = ReadJson((fs::path(dir) / "scene.json").string());
  return files;
}

bool SettingBool(const LayoutFiles& layout, const std::string& key) {
  const std::string file = (fs::path(layout.dir) / "settings.json").string();
  if (!layout.settings.contains(key))
    throw LayoutError(fmt::format("{}: {}: missing", file, key));
  if (!layout.settings[key].is_boolean())
    throw LayoutError(fmt::format("{}: {}: must be true or false", file, key));
  return layout.settings[key].get<bool>();
}

void BuildScene(const LayoutFiles& layout, Scene& scene) {
  Builder b{layout, (fs::path(layout.dir) / "scene.json").string(), {}, {}};
  const auto& objects = layout.scene.contains("objects") ? layout.scene["objects"] : nlohmann::json();
  if (!objects.is_array()) b.Fail("objects", "must be a list");
  std::vector<std::unique_ptr<GameObject>> built;
  size_t i = 0;
  for (const auto& j : objects) built.push_back(b.Node(j, fmt::format("objects[{}]", i++)));
  b.BindRefs();
  for (auto& o : built) scene.AddRoot(std::move(o));
}

std::string FindAssetDir(const std::string& given, const char* envVar, const std::string& name) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv(envVar); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if (fs::is_directory(p / name)) return (p / name).string();
      if (fs::is_directory(p / "share/kinwell" / name)) return (p / "share/kinwell" / name).string();
    }
  }
  return (fs::path(KINWELL_SOURCE_DIR) / name).string();
}

}  // namespace kinwell::engine
