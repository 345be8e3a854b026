#pragma once
// The scene as the web UI draws it, and as `get` and `tree` print it.
#include <string>

#include "engine/object.h"

namespace kinwell::engine {

// A node is drawn when it is active and it, or a parent, has a rect, a CSS class or a widget
// part; roots without any (the managers) are left out.
bool IsDrawn(const GameObject& node);

// JSON of the drawn scene: {"roots":[NODE...]}, NODE = {"id","name","cls",...,"children"}.
std::string SceneSnapshot(const Scene& scene);
void AppendNodeJson(std::string& out, const GameObject& node);

// One line of state: active=1 text="3/5" fill=0.600 sprite=NAME ...
std::string DescribeNodeState(const GameObject& node);

}  // namespace kinwell::engine
