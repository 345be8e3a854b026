#pragma once
// The scene layout: settings and the objects of the scene, read from JSON files.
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

// Finds the layout folder: the given one, $KINWELL_LAYOUT, next to the program, or the
// source tree it was built from.
std::string FindAssetDir(const std::string& given, const char* envVar, const std::string& name);

}  // namespace kinwell::engine
