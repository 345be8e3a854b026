#pragma once
// The scene as the web UI draws it, and as `get` and `tree` print it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object.h"

namespace kinwell::engine {

// A node is drawn when it is active and it, or a parent, has a rect, a CSS class or a widget
// part; roots without any (the managers) are left out.
bool IsDrawn(const GameObject& node);

// JSON of the drawn scene: {"roots":[NODE...]}, NODE = {"id","name","cls",...,"children"}.
std::string SceneSnapshot(const Scene& scene);
void AppendNodeJson(std::string& out, const GameObject& node);

// The drawn scene kept node by node from one frame to the next: a node's JSON is made again
// only when what it shows changed, and each update says what changed since the one before
// (the nodes added, removed, changed and reordered), so a frame that moves one card costs a
// comparison of each node's keys, not a new text of the whole scene. The tree is walked again
// only after its structure moved (GameObject::StructureEpoch).
class SceneTracker {
 public:
  struct Changes {
    std::vector<uint64_t> removed;  // topmost removed nodes, in the old scene's order
    struct Added {
      uint64_t parent = 0;  // 0: a root
      size_t index = 0;     // among the parent's children now
      std::string node;     // the subtree's JSON
    };
    std::vector<Added> added;  // topmost added nodes, by index
    struct Changed {
      uint64_t id = 0;
      std::string was, now;  // the node's own keys: "{\"id\":N,..." without the closing brace
    };
    std::vector<Changed> changed;
    struct Order {
      uint64_t parent = 0;
      std::vector<uint64_t> children;  // all of them, in their new order
    };
    std::vector<Order> order;  // parents whose kept children stand in another order, by id
    bool Empty() const;
  };

  SceneTracker();
  ~SceneTracker();
  SceneTracker(const SceneTracker&) = delete;
  SceneTracker& operator=(const SceneTracker&) = delete;

  // Brings the record up to `scene` (null: nothing is drawn); what changed since the last call.
  const Changes& Update(const Scene* scene);
  // The text SceneSnapshot gives for the scene of the last update.
  std::string Snapshot() const;

 private:
  struct Entry;
  void Walk(const Scene* scene);
  uint64_t Visit(const GameObject& n, uint64_t parent);
  void Look(Entry& e, bool fresh);
  void AppendSubtree(std::string& out, uint64_t id) const;

  std::unordered_map<uint64_t, Entry> entries_;
  std::vector<uint64_t> roots_, added_;
  std::vector<Entry*> order_;  // the drawn nodes, depth first (the map keeps them in place)
  std::vector<const GameObject*> undrawnRoots_;
  const Scene* scene_ = nullptr;
  uint64_t epoch_ = UINT64_MAX, walk_ = 0;
  Changes changes_;
  mutable size_t snapshotSize_ = 0;
};

// The roles a layout may give a node (see web/access.js for what each does in the page).
const std::set<std::string>& AccessRoles();

// A label or value text with each "{Node}" replaced by the text of the nearest node of that
// name (searched from `node` outwards; a hidden one reads as nothing); "3/5" reads "3 of 5".
std::string AccessText(const GameObject& node, const std::string& pattern);
// The same in two steps: the nodes the names stand for (null: none, or hidden), then the text
// from their texts, in the pattern's order.
void AccessSources(const GameObject& node, const std::string& pattern,
                   std::vector<const GameObject*>& out);
std::string AccessTextOf(const std::string& pattern, const std::vector<std::string>& values);

// Names in "{...}" of a label pattern; false when a brace is not closed or a name is empty.
bool AccessNames(const std::string& pattern, std::vector<std::string>* names);

// One line of state: active=1 text="3/5" fill=0.600 sprite=NAME ...
std::string DescribeNodeState(const GameObject& node);

}  // namespace kinwell::engine
