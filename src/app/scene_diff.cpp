/*
 * Works out what a page must change to get from one scene version to another. Flatten scans a
 * snapshot's text into nodes that hold offsets into it, and SceneDiff compares two such scenes,
 * parsing JSON only for nodes that were added or whose keys read differently. DiffOfChanges builds
 * the same form of diff from a tracker's record. SceneHistory keeps recent versions, and DiffFrom
 * answers from their steps where the chain is unbroken and otherwise compares two texts. Versions
 * must be added in rising order, since Since and Latest read the entries as sorted.
 */
#include "app/scene_diff.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>
#include <set>

#include <nlohmann/json.hpp>

namespace kinwell::app {
using json = nlohmann::json;

namespace {

// Walks a snapshot's text without building it: only where nodes, their own keys and their
// children stand. Anything but the snapshot's shape throws.
class Scanner {
 public:
  explicit Scanner(FlatScene& flat) : f_(flat), t_(flat.text) {}

  void Scene() {
    Expect('{');
    bool first = true;
    while (!Peek('}')) {
      if (!first) Expect(',');
      first = false;
      if (Key() != "roots") {
        Value();
        continue;
      }
      List(0, f_.roots);
    }
    Expect('}');
    Ws();
    if (i_ != t_.size()) Fail();
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error("not a scene snapshot"); }
  void Ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
      ++i_;
  }
  bool Peek(char c) {
    Ws();
    return i_ < t_.size() && t_[i_] == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Fail();
    ++i_;
  }
  std::string_view String() {
    Expect('"');
    // An escape is stepped over as two characters, so that \" does not end the string. The view
    // returned is raw, with escapes left undecoded.
    const size_t from = i_;
    while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
    if (i_ >= t_.size()) Fail();
    return t_.substr(from, i_++ - from);
  }
  std::string_view Key() {
    std::string_view k = String();
    Expect(':');
    return k;
  }
  void Value() {
    Ws();
    if (i_ >= t_.size()) Fail();
    if (t_[i_] == '"') {
      String();
      return;
    }
    if (t_[i_] == '{' || t_[i_] == '[') {
      // Strings are skipped whole so that a bracket inside one does not count. For {"a":[1,2]} the
      // depth goes 1, 2, 1, 0 and the scan stops just past the last brace.
      int depth = 0;
      do {
        if (i_ >= t_.size()) Fail();
        const char c = t_[i_];
        if (c == '"') {
          String();
          continue;
        }
        depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
        ++i_;
      } while (depth > 0);
      return;
    }
    const size_t from = i_;
    while (i_ < t_.size() && t_[i_] != ',' && t_[i_] != '}' && t_[i_] != ']' && t_[i_] != ' ') ++i_;
    if (i_ == from) Fail();
  }
  void List(uint64_t parent, std::vector<uint64_t>& ids) {
    Expect('[');
    bool first = true;
    while (!Peek(']')) {
      if (!first) Expect(',');
      first = false;
      ids.push_back(Node(parent));
    }
    Expect(']');
  }
  uint64_t Node(uint64_t parent) {
    Ws();
    // The node takes its place before its children are scanned, which keeps parents ahead of their
    // children in the list. It is reached by index because the recursion grows the vector and
    // would leave a reference dangling.
    const size_t at = f_.nodes.size();
    f_.nodes.emplace_back();
    f_.nodes[at].parent = parent;
    f_.nodes[at].begin = i_;
    Expect('{');
    bool first = true, hasId = false;
    size_t propsEnd = std::string_view::npos;
    uint64_t id = 0;
    std::vector<uint64_t> children;
    while (!Peek('}')) {
      // Taken before the comma, so that the text up to here needs just a brace to close it. In
      // {"id":7,"x":1,"children":[]} propsEnd is offset 13, the comma after the 1.
      const size_t memberStart = i_;
      if (!first) Expect(',');
      first = false;
      const std::string_view k = Key();
      if (k == "id") {
        Ws();
        const size_t from = i_;
        Value();
        const auto r = std::from_chars(t_.data() + from, t_.data() + i_, id);
        if (r.ec != std::errc() || r.ptr != t_.data() + i_) Fail();
        hasId = true;
      } else if (k == "children") {
        // The id has to come before the children, because they are given it as their parent.
        if (propsEnd != std::string_view::npos || !hasId) Fail();
        propsEnd = memberStart;
        List(id, children);
      } else {
        if (propsEnd != std::string_view::npos) Fail();  // the children come last
        Value();
      }
    }
    if (!hasId) Fail();
    if (propsEnd == std::string_view::npos) propsEnd = i_;
    Expect('}');
    FlatScene::Node& n = f_.nodes[at];
    n.id = id;
    n.propsEnd = propsEnd;
    n.end = i_;
    n.children = std::move(children);
    // Two nodes with the same id make the whole snapshot invalid, since lookups and diffs go by
    // id.
    if (!f_.byId.emplace(id, static_cast<uint32_t>(at)).second) Fail();
    return id;
  }

  FlatScene& f_;
  std::string_view t_;
  size_t i_ = 0;
};

json PropsOf(std::string_view props) {
  // Props and a tracker's was and now end before the closing brace, so one is put back before
  // parsing.
  std::string text(props);
  text += '}';
  return json::parse(text);
}

// A kept node whose own keys read otherwise: what to set and what to drop.
void AddChanged(json& changed, uint64_t id, std::string_view before, std::string_view after) {
  // Equal text needs no parse. Going from {"id":7,"x":1,"y":2 to {"id":7,"x":3 gives set {"x":3}
  // and unset ["y"]; text that differs only in spacing or key order adds nothing.
  if (before == after) return;
  const json was = PropsOf(before), now = PropsOf(after);
  json set = json::object(), unset = json::array();
  for (auto it = now.begin(); it != now.end(); ++it)
    if (!was.contains(it.key()) || was[it.key()] != it.value()) set[it.key()] = it.value();
  for (auto it = was.begin(); it != was.end(); ++it)
    if (!now.contains(it.key())) unset.push_back(it.key());
  if (!set.empty() || !unset.empty())
    changed.push_back({{"id", id}, {"set", set}, {"unset", unset}});
}

json EmptyDiff() {
  return {{"removed", json::array()},
          {"added", json::array()},
          {"changed", json::array()},
          {"order", json::array()}};
}

// Diffs of consecutive versions that only change keys, as one: a later value of a key wins.
json Compose(const std::vector<const json*>& diffs) {
  std::vector<uint64_t> ids;
  // What is set and what is dropped so far for each node; a key is in one of the two at a time. If
  // one step sets x and the next drops it, x ends up only in unset.
  std::map<uint64_t, std::pair<json, std::set<std::string>>> byId;
  for (const json* d : diffs)
    for (const auto& c : (*d)["changed"]) {
      const uint64_t id = c["id"].get<uint64_t>();
      auto [it, fresh] = byId.try_emplace(id, json::object(), std::set<std::string>{});
      if (fresh) ids.push_back(id);
      auto& [set, unset] = it->second;
      for (auto kv = c["set"].begin(); kv != c["set"].end(); ++kv) {
        set[kv.key()] = kv.value();
        unset.erase(kv.key());
      }
      for (const auto& k : c["unset"]) {
        set.erase(k.get<std::string>());
        unset.insert(k.get<std::string>());
      }
    }
  json out = EmptyDiff();
  for (uint64_t id : ids) {
    auto& [set, unset] = byId[id];
    out["changed"].push_back({{"id", id}, {"set", set}, {"unset", unset}});
  }
  return out;
}

const std::vector<uint64_t>& ChildrenOf(const FlatScene& s, uint64_t parent) {
  return parent == 0 ? s.roots : s.Find(parent)->children;
}

}  // namespace

FlatScene Flatten(std::string snapshot) {
  FlatScene flat;
  // The text must be in place before the Scanner is made, since that takes a view of it. Nodes
  // store offsets, not views, so they still hold once the scene is moved.
  flat.text = std::move(snapshot);
  Scanner(flat).Scene();
  return flat;
}

json SceneDiff(const FlatScene& before, const FlatScene& after) {
  json removed = json::array(), added = json::array(), changed = json::array(),
       order = json::array();
  // A node that changed parent is removed and added again.
  auto kept = [&](uint64_t id) {
    const FlatScene::Node* b = before.Find(id);
    const FlatScene::Node* a = b ? after.Find(id) : nullptr;
    return a && b->parent == a->parent;
  };
  // A node whose parent is also gone or moved is left out, because it leaves with that parent's
  // subtree.
  for (const auto& n : before.nodes)
    if (!kept(n.id) && (n.parent == 0 || kept(n.parent))) removed.push_back(n.id);
  std::set<uint64_t> parents;  // whose children lists to compare
  for (const auto& n : after.nodes) {
    if (!kept(n.id)) {
      if (n.parent == 0 || kept(n.parent)) {
        const auto& siblings = ChildrenOf(after, n.parent);
        const auto index = std::find(siblings.begin(), siblings.end(), n.id) - siblings.begin();
        added.push_back(
            {{"parent", n.parent}, {"index", index}, {"node", json::parse(after.Subtree(n))}});
      }
      continue;
    }
    parents.insert(n.parent);
    AddChanged(changed, n.id, before.Props(*before.Find(n.id)), after.Props(n));
  }
  // Children kept under the same parent: their relative order may have changed.
  for (uint64_t p : parents) {
    // A parent that is not kept arrives within an added subtree, already in the new order.
    if (p != 0 && !kept(p)) continue;
    std::vector<uint64_t> was, now;
    for (uint64_t c : ChildrenOf(before, p))
      if (kept(c)) was.push_back(c);
    for (uint64_t c : ChildrenOf(after, p))
      if (kept(c)) now.push_back(c);
    // Only kept children are compared, but the full new list is sent. With [1,2,3] before and
    // [3,1,4] after, was is [1,3] and now is [3,1], so the order entry carries [3,1,4].
    if (was != now) order.push_back({{"id", p}, {"children", ChildrenOf(after, p)}});
  }
  // Inserted in this order, each index holds among the children already placed.
  std::stable_sort(added.begin(), added.end(),
                   [](const json& x, const json& y) { return x["index"] < y["index"]; });
  return {{"removed", removed}, {"added", added}, {"changed", changed}, {"order", order}};
}

json DiffOfChanges(const engine::SceneTracker::Changes& c) {
  json d = EmptyDiff();
  d["removed"] = c.removed;
  for (const auto& a : c.added)
    d["added"].push_back({{"parent", a.parent}, {"index", a.index}, {"node", json::parse(a.node)}});
  for (const auto& ch : c.changed) AddChanged(d["changed"], ch.id, ch.was, ch.now);
  for (const auto& o : c.order) d["order"].push_back({{"id", o.parent}, {"children", o.children}});
  return d;
}

bool DiffIsEmpty(const json& diff) {
  for (const char* k : {"removed", "added", "changed", "order"})
    if (!diff.at(k).empty()) return false;
  return true;
}

void SceneHistory::Add(uint64_t version, std::optional<std::string> snapshot,
                       std::optional<engine::SceneTracker::Changes> fromPrevious) {
  Entry e{version, nullptr, nullptr, 0};
  if (snapshot) {
    e.bytes += snapshot->size();
    e.snapshot = std::make_shared<Snapshot>();
    e.snapshot->text = std::move(*snapshot);
  }
  // A step is kept only between neighbours: with 7 as the last version, one given for 9 is
  // dropped.
  if (fromPrevious && !entries_.empty() && entries_.back().version + 1 == version) {
    const auto& c = *fromPrevious;
    e.bytes += sizeof(Step) + 8 * (c.removed.size() + c.order.size());
    for (const auto& a : c.added) e.bytes += a.node.size();
    for (const auto& ch : c.changed) e.bytes += ch.was.size() + ch.now.size();
    e.step = std::make_shared<Step>();
    e.step->changes = std::move(*fromPrevious);
  }
  bytes_ += e.bytes;
  entries_.push_back(std::move(e));
  // Two entries stay however large they are. At a limit of 64 MiB, a third snapshot of 40 MiB
  // drops the oldest and leaves 80 MiB.
  while (entries_.size() > 2 && (bytes_ > maxBytes_ || entries_.size() > maxVersions_)) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
}

// Work done on the copy is cached for this history too. When from was already dropped, the tail
// starts at a later version and its DiffFrom finds no match.
SceneHistory SceneHistory::Since(uint64_t from) const {
  SceneHistory tail(maxBytes_, maxVersions_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [from](const Entry& e) { return e.version >= from; });
  tail.entries_.assign(it, entries_.end());
  for (const Entry& e : tail.entries_) tail.bytes_ += e.bytes;
  return tail;
}

const FlatScene* SceneHistory::Snapshot::Flat() {
  // The error is caught inside call_once, since one that escaped would leave the flag unset and
  // the same bad text would be scanned again by each caller.
  std::call_once(parsed, [this] {
    try {
      flat = Flatten(text);
    } catch (const std::exception&) {
      flat.reset();
    }
  });
  return flat ? &*flat : nullptr;
}

const json& SceneHistory::Step::Diff() {
  std::call_once(made, [this] { diff = DiffOfChanges(changes); });
  return diff;
}

std::optional<json> SceneHistory::DiffFrom(uint64_t from) const {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = *it;
    if (e.version != from) continue;
    const Entry& last = entries_.back();
    json d = EmptyDiff();
    // The diffs of the versions after `from`, when each was kept: one as it is, several when
    // they only change keys; else the two texts are compared.
    std::vector<Step*> steps;
    for (auto next = it + 1; next != entries_.end() && next->step; ++next)
      steps.push_back(next->step.get());
    auto onlyKeys = [](const Step* s) {
      return s->changes.removed.empty() && s->changes.added.empty() && s->changes.order.empty();
    };
    // Collecting stops at the first version without a step, so the counts match only for an
    // unbroken chain: from 5 to 8 takes three steps. When from is the newest there are none, and
    // Compose of nothing gives an empty diff.
    const bool stepped = steps.size() == static_cast<size_t>(entries_.end() - it - 1);
    if (stepped && steps.size() == 1) {
      // A copy, so that from and version set below do not end up in the step's cached diff.
      d = steps[0]->Diff();
    } else if (stepped && std::all_of(steps.begin(), steps.end(), onlyKeys)) {
      std::vector<const json*> diffs;
      for (Step* s : steps) diffs.push_back(&s->Diff());
      d = Compose(diffs);
    } else if (stepped) {
      // Adds and removes do not fold into one diff simply; the page applies them in turn.
      d = json{{"steps", json::array()}};
      for (Step* s : steps) d["steps"].push_back(s->Diff());
    } else if (&e != &last) {
      if (!e.snapshot || !last.snapshot) return std::nullopt;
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
