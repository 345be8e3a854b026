#pragma once
// The scene as the web UI draws it, and as `get` and `tree` print it.
#include <set>
#include <string>
#include <vector>

#include "engine/object.h"

namespace kinwell::engine {

// A node is drawn when it is active and it, or a parent, has a rect, a CSS class or a widget
// part; roots without any (the managers) are left out.
bool IsDrawn(const GameObject& node);

// JSON of the drawn scene: {"roots":[NODE...]}, NODE = {"id","name","cls",...,"children"}.
std::string SceneSnapshot(const Scene& scene);
void AppendNodeJson(std::string& out, const GameObject& node);

// The roles a layout may give a node (see web/app.js for what each does in the page).
const std::set<std::string>& AccessRoles();

// A label or value text with each "{Node}" replaced by the text of the nearest node of that
// name (searched from `node` outwards; a hidden one reads as nothing); "3/5" reads "3 of 5".
std::string AccessText(const GameObject& node, const std::string& pattern);

// Names in "{...}" of a label pattern; false when a brace is not closed or a name is empty.
bool AccessNames(const std::string& pattern, std::vector<std::string>* names);

// One line of state: active=1 text="3/5" fill=0.600 sprite=NAME ...
std::string DescribeNodeState(const GameObject& node);

}  // namespace kinwell::engine
