#include "app/scene_diff.h"

#include <algorithm>
#include <set>

namespace kinwell::app {
using json = nlohmann::json;

namespace {

void FlattenInto(FlatScene& flat, const json& node, uint64_t parent) {
  const uint64_t id = node.at("id").get<uint64_t>();
  FlatScene::Node& n = flat.nodes[id];
  n.parent = parent;
  n.source = &node;
  n.props = json::object();
  for (auto it = node.begin(); it != node.end(); ++it)
    if (it.key() != "children") n.props[it.key()] = it.value();
  if (auto c = node.find("children"); c != node.end())
    for (const auto& child : *c) {
      n.children.push_back(child.at("id").get<uint64_t>());
      FlattenInto(flat, child, id);
    }
}

const std::vector<uint64_t>& ChildrenOf(const FlatScene& s, uint64_t parent) {
  return parent == 0 ? s.roots : s.nodes.at(parent).children;
}

}  // namespace

FlatScene Flatten(json snapshot) {
  FlatScene flat;
  flat.doc = std::move(snapshot);
  for (const auto& r : flat.doc.at("roots")) {
    flat.roots.push_back(r.at("id").get<uint64_t>());
    FlattenInto(flat, r, 0);
  }
  return flat;
}

json SceneDiff(const FlatScene& before, const FlatScene& after) {
  json removed = json::array(), added = json::array(), changed = json::array(), order = json::array();
  // A node that changed parent is removed and added again.
  auto kept = [&](uint64_t id) {
    auto b = before.nodes.find(id);
    auto a = after.nodes.find(id);
    return b != before.nodes.end() && a != after.nodes.end() && b->second.parent == a->second.parent;
  };
  for (const auto& [id, n] : before.nodes)
    if (!kept(id) && (n.parent == 0 || kept(n.parent))) removed.push_back(id);
  std::set<uint64_t> parents;  // whose children lists to compare
  for (const auto& [id, n] : after.nodes) {
    if (!kept(id)) {
      if (n.parent == 0 || kept(n.parent)) {
        const auto& siblings = ChildrenOf(after, n.parent);
        const auto index = std::find(siblings.begin(), siblings.end(), id) - siblings.begin();
        added.push_back({{"parent", n.parent}, {"index", index}, {"node", *n.source}});
      }
      continue;
    }
    parents.insert(n.parent);
    const json& was = before.nodes.at(id).props;
    json set = json::object(), unset = json::array();
    for (auto it = n.props.begin(); it != n.props.end(); ++it)
      if (!was.contains(it.key()) || was[it.key()] != it.value()) set[it.key()] = it.value();
    for (auto it = was.begin(); it != was.end(); ++it)
      if (!n.props.contains(it.key())) unset.push_back(it.key());
    if (!set.empty() || !unset.empty()) changed.push_back({{"id", id}, {"set", set}, {"unset", unset}});
  }
  // Children kept under the same parent: their relative order may have changed.
  for (uint64_t p : parents) {
    if (p != 0 && !kept(p)) continue;
    std::vector<uint64_t> was, now;
    for (uint64_t c : ChildrenOf(before, p))
      if (kept(c)) was.push_back(c);
    for (uint64_t c : ChildrenOf(after, p))
      if (kept(c)) now.push_back(c);
    if (was != now) order.push_back({{"id", p}, {"children", ChildrenOf(after, p)}});
  }
  // Inserted in this order, each index holds among the children already placed.
  std::stable_sort(added.begin(), added.end(),
                   [](const json& x, const json& y) { return x["index"] < y["index"]; });
  return {{"removed", removed}, {"added", added}, {"changed", changed}, {"order", order}};
}

bool DiffIsEmpty(const json& diff) {
  for (const char* k : {"removed", "added", "changed", "order"})
    if (!diff.at(k).empty()) return false;
  return true;
}

void SceneHistory::Add(uint64_t version, std::string snapshot) {
  bytes_ += snapshot.size();
  auto s = std::make_shared<Snapshot>();
  s->text = std::move(snapshot);
  entries_.push_back({version, std::move(s)});
  while (entries_.size() > 2 && bytes_ > maxBytes_) {
    bytes_ -= entries_.front().snapshot->text.size();
    entries_.pop_front();
  }
}

const FlatScene* SceneHistory::Snapshot::Flat() {
  std::call_once(parsed, [this] {
    json doc = json::parse(text, nullptr, false);
    if (!doc.is_discarded()) flat = Flatten(std::move(doc));
  });
  return flat ? &*flat : nullptr;
}

std::optional<json> SceneHistory::DiffFrom(uint64_t from) const {
  for (const auto& e : entries_) {
    if (e.version != from) continue;
    const Entry& last = entries_.back();
    json d = {{"removed", json::array()}, {"added", json::array()}, {"changed", json::array()},
              {"order", json::array()}};
    if (&e != &last) {
      const FlatScene* a = e.snapshot->Flat();
      const FlatScene* b = last.snapshot->Flat();
      if (!a || !b) return std::nullopt;
      d = SceneDiff(*a, *b);
    }
    d["from"] = from;
    d["version"] = last.version;
    return d;
  }
  return std::nullopt;
}

}  // namespace kinwell::app
