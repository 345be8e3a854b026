#pragma once
// The scene layout: settings and the objects of the scene, read from JSON files.
#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/object.h"

namespace kinwell::engine {

// A layout that cannot be used; the message names the file, the element and the fault.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A node subtree of the layout that copies are made from. `prototype` is built once and
// never woken: references may point into it ("Template/Node") so that a controller can
// change how later copies look.
class Template {
 public:
  std::string name;
  nlohmann::json json;
  std::unique_ptr<GameObject> prototype;
};

struct Scene::TemplateStore {
  std::string file;
  nlohmann::json settings;
  std::map<std::string, std::unique_ptr<Template>> byName;
};

// Builds a copy of `tpl` with its components bound (names resolve inside the copy first,
// then in the scene). Throws LayoutError.
std::unique_ptr<GameObject> BuildFromTemplate(Scene& scene, const Template& tpl,
                                              GameObject* parent);

struct LayoutFiles {
  std::string dir;
  nlohmann::json settings;  // settings.json
  nlohmann::json scene;     // scene.json
};

// Reads and parses the layout's files; throws LayoutError.
LayoutFiles LoadLayout(const std::string& dir);

// The setting `key` of settings.json with its expected type checked; throws LayoutError.
bool SettingBool(const LayoutFiles& layout, const std::string& key);

// Creates the scene's objects and binds fields and references (creation handlers do not
// run yet). Throws LayoutError.
void BuildScene(const LayoutFiles& layout, Scene& scene);

// Finds a data folder (`name`: layout or web): the given one, the environment variable,
// next to the program, in ../share/kinwell beside it (an installed program), or the source
// tree it was built from.
std::string FindAssetDir(const std::string& given, const char* envVar, const std::string& name);

}  // namespace kinwell::engine
