/*
 * Applies a diff in place: changed fields first, then removals, reordering and additions. Nodes
 * are found by id through a map of pointers into the document, which is rebuilt whenever lists are
 * rewritten, because moving array elements leaves old pointers dangling.
 */
#pragma once
// What the page does with a scene diff from the server, on the scene JSON it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace kinwell::test {

inline void ApplyDiff(nlohmann::json& doc, const nlohmann::json& diff) {
  // Steps are applied one after another, each on the result of the last.
  if (diff.contains("steps")) {
    for (const auto& step : diff["steps"]) ApplyDiff(doc, step);
    return;
  }
  std::map<uint64_t, nlohmann::json*> byId;
  std::function<void(nlohmann::json&)> index = [&](nlohmann::json& n) {
    byId[n["id"].get<uint64_t>()] = &n;
    if (n.contains("children"))
      for (auto& c : n["children"]) index(c);
  };
  auto reindex = [&] {
    byId.clear();
    for (auto& r : doc["roots"]) index(r);
  };
  auto kids = [&](uint64_t parent) -> nlohmann::json& {
    // Parent 0 means the document itself, whose list is "roots"; an unknown id throws.
    nlohmann::json& p = parent == 0 ? doc : *byId.at(parent);
    nlohmann::json& list = p[parent == 0 ? "roots" : "children"];
    if (list.is_null()) list = nlohmann::json::array();
    return list;
  };
  reindex();
  for (const auto& ch : diff["changed"]) {
    nlohmann::json& n = *byId.at(ch["id"].get<uint64_t>());
    for (auto it = ch["set"].begin(); it != ch["set"].end(); ++it) n[it.key()] = it.value();
    for (const auto& k : ch["unset"]) n.erase(k.get<std::string>());
  }
  std::set<uint64_t> gone;
  for (const auto& id : diff["removed"]) gone.insert(id.get<uint64_t>());
  // A removed node takes its subtree along. An emptied "children" key is erased, but "roots" stays
  // as an empty array.
  std::function<void(nlohmann::json&, const char*)> drop = [&](nlohmann::json& n, const char* key) {
    if (!n.contains(key)) return;
    nlohmann::json kept = nlohmann::json::array();
    for (auto& c : n[key])
      if (!gone.count(c["id"].get<uint64_t>())) {
        drop(c, "children");
        kept.push_back(c);
      }
    if (kept.empty() && std::string(key) == "children") n.erase(key);
    else n[key] = kept;
  };
  drop(doc, "roots");
  reindex();
  // Children that the order does not name are dropped, and named ids not in the list are skipped.
  for (const auto& o : diff["order"]) {
    nlohmann::json& list = kids(o["id"].get<uint64_t>());
    nlohmann::json sorted = nlohmann::json::array();
    for (const auto& id : o["children"])
      for (const auto& c : list)
        if (c["id"] == id) sorted.push_back(c);
    list = sorted;
    reindex();
  }
  for (const auto& a : diff["added"]) {
    nlohmann::json& list = kids(a["parent"].get<uint64_t>());
    // An index past the end appends: 5 in a list of 3 becomes 3.
    list.insert(list.begin() + std::min<std::ptrdiff_t>(a["index"].get<std::ptrdiff_t>(),
                                                        static_cast<std::ptrdiff_t>(list.size())),
                a["node"]);
    reindex();
  }
}

}  // namespace kinwell::test
