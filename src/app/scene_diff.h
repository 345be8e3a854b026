#pragma once
// What changed between two snapshots of the drawn scene (engine/snapshot.h), so that an
// update carries only that: nodes added (with their subtree, under a parent at an index),
// nodes removed, changed properties, and children lists whose order changed. Independent of
// how the update travels.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A step keeps its diff as json, so the whole header.
#include <nlohmann/json.hpp>

#include "engine/snapshot.h"

namespace kinwell::app {

// One snapshot by node id: where each node's own properties and its subtree stand in the
// snapshot's text, its parent and its children's ids. Made by scanning the text, not parsing
// it: at a thousand cards a parse of the whole scene costs far more than the diff.
struct FlatScene {
  struct Node {
    uint64_t id = 0;
    uint64_t parent = 0;  // 0: a root
    size_t begin = 0, propsEnd = 0,
           end = 0;  // text[begin, propsEnd) + "}" holds the node's own keys
    std::vector<uint64_t> children;
  };
  std::string text;
  std::vector<uint64_t> roots;
  std::vector<Node> nodes;  // in the text's order
  std::unordered_map<uint64_t, uint32_t> byId;

  const Node* Find(uint64_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &nodes[it->second];
  }
  std::string_view Props(const Node& n) const {
    return std::string_view(text).substr(n.begin, n.propsEnd - n.begin);
  }
  std::string_view Subtree(const Node& n) const {
    return std::string_view(text).substr(n.begin, n.end - n.begin);
  }
};
// Throws std::runtime_error when the text is not a snapshot (children come last in a node).
FlatScene Flatten(std::string snapshot);

// {"removed":[ID...],"added":[{"parent":ID|0,"index":N,"node":NODE}...],
//  "changed":[{"id":ID,"set":{K:V...},"unset":[K...]}...],"order":[{"id":ID|0,"children":[ID...]}...]}
// Only the topmost of removed or added subtrees is listed; "order" names a parent whose
// children, after the removals and additions, stand in another order.
nlohmann::json SceneDiff(const FlatScene& before, const FlatScene& after);
bool DiffIsEmpty(const nlohmann::json& diff);
// The same diff from what a tracker saw change in one update (no texts compared).
nlohmann::json DiffOfChanges(const engine::SceneTracker::Changes& changes);

// The last versions of the scene, up to `maxBytes` of what they keep (the newest two always):
// an update for a page that holds version V is the diff from V, or nothing when V is too old
// or unknown (the page then loads the whole scene). A version keeps the step from the one
// before (what the tracker saw change) and, when given, its whole text. Frames come 60 a
// second while something moves, so a page that is a little behind must still find its version.
class SceneHistory {
 public:
  explicit SceneHistory(size_t maxBytes = 64u << 20, size_t maxVersions = 1200)
      : maxBytes_(maxBytes), maxVersions_(maxVersions) {}
  // `fromPrevious`: the diff from the version added just before, when known; a page one or a
  // few versions behind then gets those instead of a comparison of two texts. Without a text,
  // a version can be reached only through steps.
  void Add(uint64_t version, std::optional<std::string> snapshot,
           std::optional<engine::SceneTracker::Changes> fromPrevious = std::nullopt);
  // nullopt: `from` is not held. {"from","version",...the diff}; several steps of which some
  // add, remove or reorder nodes come as {"from","version","steps":[DIFF...]}, to be applied
  // in turn.
  std::optional<nlohmann::json> DiffFrom(uint64_t from) const;
  // The versions from `from` on (they share their steps and texts): what DiffFrom(from) reads,
  // copied under a lock so that the diff is worked out off it.
  SceneHistory Since(uint64_t from) const;
  uint64_t Latest() const { return entries_.empty() ? 0 : entries_.back().version; }

 private:
  // Parsed once, by whichever request needs it first; copies of the history share it.
  struct Snapshot {
    std::string text;
    std::once_flag parsed;
    std::optional<FlatScene> flat;
    const FlatScene* Flat();
  };
  // Made into JSON once, by whichever request needs it first.
  struct Step {
    engine::SceneTracker::Changes changes;
    std::once_flag made;
    nlohmann::json diff;
    const nlohmann::json& Diff();
  };
  struct Entry {
    uint64_t version;
    std::shared_ptr<Snapshot> snapshot;  // null: not kept
    std::shared_ptr<Step> step;          // from the entry before; null: not known
    size_t bytes = 0;
  };
  size_t maxBytes_, maxVersions_;
  size_t bytes_ = 0;
  std::deque<Entry> entries_;
};

}  // namespace kinwell::app
