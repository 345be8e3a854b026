/*
 * Turns a layout folder's JSON into a tree of game objects whose components, references and events
 * are connected. LoadLayout reads the settings and the scene and folds the screen files into that
 * one scene document, which BuildScene then hands to a Builder. The Builder works in two passes:
 * Node creates objects and queues whatever names another node, then BindAll resolves the queues,
 * so a name may be used before its node appears. Template prototypes go through the same passes at
 * load, and BuildFromTemplate repeats them for one copy, looking names up in the copy first and
 * then in the running scene.
 */
#include "engine/layout.h"

#include "engine/snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

#include <fmt/format.h>

namespace kinwell::engine {
namespace fs = std::filesystem;
namespace {

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw LayoutError(fmt::format("{}: cannot be read", path));
  // Syntax errors are turned into LayoutError, so a caller handles an unreadable file and a
  // malformed one in the same way.
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    throw LayoutError(fmt::format("{}: not valid JSON: {}", path, e.what()));
  }
}

// A component reference waiting for BindAll. `self` is the untyped component pointer that
// ClassInfo::self gave, the form that the bind functions of `ref` take.
struct PendingRef {
  void* self;
  const RefInfo* ref;
  std::string target;
  std::string where;
};

// An event binding waiting for BindAll. `slot` points into a part already stored in its object, so
// that part must not be replaced between Bindings and BindAll.
struct PendingEvent {
  Event* slot;
  std::string call;  // Object.Action
  Args args;
  // A slider's onChange has 1 here and a button's onClick has 0. BindAll adds it to the number of
  // written arguments before comparing with the action's arity.
  size_t extra;  // arguments the event adds (its new value)
  std::string where;
};

using NameMap = std::multimap<std::string, GameObject*>;

struct PendingName {
  std::string target;
  std::string where;
};

// Searches the whole subtree, inactive nodes included. It asks whether a text part exists, not
// whether its string has characters.
bool AnyText(const GameObject& n) {
  if (n.text) return true;
  for (const auto& c : n.children)
    if (AnyText(*c)) return true;
  return false;
}

// Node rejects a key that is not listed here, so a misspelt key stops the load instead of being
// ignored. A key newly read by Node or Access must be added too. "parent" and "before" are absent
// because MergeScreenFiles strips them first.
const std::set<std::string>& NodeKeys() {
  static const std::set<std::string> keys = {
      "name",        "active",   "class",      "rect",     "position",  "scale", "alpha",
      "text",        "image",    "button",     "slider",   "toggle",    "input", "scroll",
      "layoutGroup", "group",    "drag",       "label",    "valueText", "role",  "checked",
      "live",        "liveWhen", "components", "children", "comment"};
  return keys;
}

// Holds the state of one build: the scene, one template prototype or one copy. Call Node for the
// trees first and BindAll once afterwards; the queues are not emptied, so a second BindAll would
// append the event bindings again.
struct Builder {
  Builder(std::string f, const nlohmann::json& s, Scene::TemplateStore* st,
          const NameMap* fb = nullptr)
      : file(std::move(f)), settings(s), store(st), fallback(fb) {}
  std::string file;
  // Kept by reference, so the settings must outlive the builder. The builders here use the copy
  // inside the template store.
  const nlohmann::json& settings;
  Scene::TemplateStore* store = nullptr;
  // Points at another builder's byName, which must stay alive and in place until this builder's
  // BindAll has run.
  const NameMap* fallback = nullptr;     // the scene's names, when building a template at load
  const Scene* fallbackScene = nullptr;  // the live scene, when copying a template
  // A multimap, so two nodes may share a name. That is an error only when something looks the name
  // up.
  NameMap byName;
  std::vector<PendingRef> refs;
  std::vector<PendingEvent> events;
  std::vector<PendingName> names;    // nodes a label reads its text from
  std::vector<std::string> unnamed;  // controls that show no text and have no label

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw LayoutError(fmt::format("{}: {}: {}", file, where, what));
  }

  // "${key}" stands for a value of settings.json.
  nlohmann::json Resolve(const nlohmann::json& v, const std::string& where) const {
    if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      // Only a whole string is a placeholder: "${speed}" has 8 characters, so substr(2, 5) gives
      // "speed". "${}" has 3 characters and stays plain text, as does "a ${b}".
      if (s.size() > 3 && s.rfind("${", 0) == 0 && s.back() == '}') {
        const std::string key = s.substr(2, s.size() - 3);
        if (!settings.contains(key)) Fail(where, fmt::format("unknown setting '{}'", key));
        // The setting keeps its JSON type, which lets a placeholder stand where a number, a
        // boolean or an object is expected. The result is not resolved a second time.
        return settings[key];
      }
    }
    return v;
  }

  // Only an absent key gives the default; a key that is present with null or another type fails.
  // Bool and Str follow the same rule.
  float Num(const nlohmann::json& j, const char* key, float def, const std::string& where) const {
    if (!j.contains(key)) return def;
    auto v = Resolve(j[key], where);
    if (!v.is_number()) Fail(where, fmt::format("'{}' must be a number", key));
    return v.get<float>();
  }
  bool Bool(const nlohmann::json& j, const char* key, bool def, const std::string& where) const {
    if (!j.contains(key)) return def;
    auto v = Resolve(j[key], where);
    if (!v.is_boolean()) Fail(where, fmt::format("'{}' must be true or false", key));
    return v.get<bool>();
  }
  std::string Str(const nlohmann::json& j, const char* key, const std::string& def,
                  const std::string& where) const {
    if (!j.contains(key)) return def;
    auto v = Resolve(j[key], where);
    if (!v.is_string()) Fail(where, fmt::format("'{}' must be a text", key));
    return v.get<std::string>();
  }
  Vec2 Pair(const nlohmann::json& j, const char* key, Vec2 def, const std::string& where) const {
    if (!j.contains(key)) return def;
    auto v = Resolve(j[key], where);
    // One number fills both axes, so "scale": 2 gives {2, 2}.
    if (v.is_number()) return {v.get<float>(), v.get<float>()};
    // Resolve saw only the value as a whole, so a placeholder inside the array is still a string
    // here and is refused.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      Fail(where, fmt::format("'{}' must be [x, y]", key));
    return {v[0].get<float>(), v[1].get<float>()};
  }
  // The caller must have checked that `key` exists, because indexing a const JSON object with a
  // missing key is undefined. The whole part may come from a setting.
  nlohmann::json Part(const nlohmann::json& j, const char* key, const std::string& where) const {
    auto v = Resolve(j[key], where);
    if (!v.is_object()) Fail(where, fmt::format("'{}' must be an object", key));
    return v;
  }

  // Accepts one binding or a list and queues them in written order, which is also the order in
  // which BindAll appends them to the slot. The target object is not looked up yet, since it may
  // come later in the layout.
  void Bindings(Event& slot, const nlohmann::json& part, const char* key, size_t extra,
                const std::string& where) {
    if (!part.contains(key)) return;
    const auto& v = part[key];
    auto one = [&](const nlohmann::json& b) {
      PendingEvent p{&slot, "", {}, extra, fmt::format("{} {}", where, key)};
      if (b.is_string()) {
        p.call = b.get<std::string>();
      } else if (b.is_object() && b.contains("call") && b["call"].is_string()) {
        p.call = b["call"].get<std::string>();
        if (b.contains("args")) {
          if (!b["args"].is_array()) Fail(p.where, "'args' must be a list");
          for (const auto& a : b["args"]) {
            // Integers also satisfy is_number, so they are tested first: 3 is stored as int64_t
            // and 3.5 as double. True and false become the integers 1 and 0.
            if (a.is_number_integer()) p.args.push_back(a.get<int64_t>());
            else if (a.is_number()) p.args.push_back(a.get<double>());
            else if (a.is_string()) p.args.push_back(a.get<std::string>());
            else if (a.is_boolean()) p.args.push_back(static_cast<int64_t>(a.get<bool>()));
            else Fail(p.where, "an argument must be a number, a text or true/false");
          }
        }
      } else {
        Fail(p.where,
             "a binding is \"Object.Action\" or {\"call\": \"Object.Action\", \"args\": [...]}");
      }
      events.push_back(std::move(p));
    };
    if (v.is_array())
      for (const auto& b : v) one(b);
    else one(v);
  }

  // Builds one object and, by recursion, its children. Each object is allocated on its own, so the
  // pointers queued for BindAll stay valid when the unique_ptr moves into a parent or a root list.
  // `defaultName` lets a template's root take the template's name.
  std::unique_ptr<GameObject> Node(const nlohmann::json& j, const std::string& where,
                                   const std::string& defaultName = "") {
    if (!j.is_object()) Fail(where, "an object must be a JSON object");
    std::string name = defaultName;
    if (j.contains("name")) {
      if (!j["name"].is_string()) Fail(where, "'name' must be a text");
      name = j["name"].get<std::string>();
    }
    if (name.empty()) Fail(where, "an object needs a text 'name'");
    auto obj = std::make_unique<GameObject>(name);
    // The path grows with the depth and goes into the error messages, for example: objects[0]
    // 'Menu'/children[2] 'Play'.
    const std::string here = fmt::format("{} '{}'", where, obj->name);
    for (const auto& [k, v] : j.items())
      if (!NodeKeys().count(k)) Fail(here, fmt::format("unknown key '{}'", k));
    obj->active = Bool(j, "active", true, here);
    obj->cssClass = Str(j, "class", "", here);
    if (j.contains("rect")) {
      auto r = Resolve(j["rect"], here);
      Rect rect;
      if (r == "stretch") {
        rect = Rect{{0, 0}, {1, 1}, {0, 0}, {0, 0}};
      } else {
        if (!r.is_object()) Fail(here, "'rect' must be \"stretch\" or an object");
        // A key left out keeps the value that Rect itself starts with.
        rect.anchorMin = Pair(r, "anchorMin", rect.anchorMin, here + " rect");
        rect.anchorMax = Pair(r, "anchorMax", rect.anchorMax, here + " rect");
        rect.offsetMin = Pair(r, "offsetMin", rect.offsetMin, here + " rect");
        rect.offsetMax = Pair(r, "offsetMax", rect.offsetMax, here + " rect");
        if (r.contains("size")) {
          // A size around the anchors' centre.
          const Vec2 size = Pair(r, "size", {}, here + " rect");
          // Replaces offsetMin and offsetMax even when they were given too. A size of [200, 50]
          // gives offsets {-100, -25} and {100, 25}.
          rect.offsetMin = {-size.x / 2, -size.y / 2};
          rect.offsetMax = {size.x / 2, size.y / 2};
        }
      }
      obj->rect = rect;
    }
    obj->position = Pair(j, "position", {}, here);
    obj->scale = Pair(j, "scale", {1, 1}, here);
    obj->alpha = Num(j, "alpha", 1, here);
    if (j.contains("text")) {
      auto t = Resolve(j["text"], here);
      TextPart part;
      // A plain string is short for an object with only its "text" set, so the font size keeps the
      // default of TextPart.
      if (t.is_string()) {
        part.text = t.get<std::string>();
      } else {
        if (!t.is_object()) Fail(here, "'text' must be a text or an object");
        part.text = Str(t, "text", "", here + " text");
        part.fontSize = Num(t, "fontSize", part.fontSize, here + " text");
      }
      obj->text = part;
    }
    if (j.contains("image")) {
      auto t = Resolve(j["image"], here);
      ImagePart part;
      if (t.is_string()) {
        part.sprite = t.get<std::string>();
      } else {
        if (!t.is_object()) Fail(here, "'image' must be a sprite name or an object");
        part.sprite = Str(t, "sprite", "", here + " image");
        part.fill = Num(t, "fill", 1, here + " image");
        part.color = Str(t, "color", "", here + " image");
      }
      obj->image = part;
    }
    if (j.contains("button")) {
      auto p = Part(j, "button", here);
      obj->button = ButtonPart{Bool(p, "interactable", true, here), {}};
      // The part is stored in the object before its bindings are read, because the queue keeps the
      // address of onClick. Binding a local part and copying it afterwards would leave that
      // address dangling. The other parts with events follow the same order.
      Bindings(obj->button->onClick, p, "onClick", 0, here + " button");
    }
    if (j.contains("slider")) {
      auto p = Part(j, "slider", here);
      SliderPart s;
      s.min = Num(p, "min", 0, here);
      s.max = Num(p, "max", 1, here);
      s.wholeNumbers = Bool(p, "wholeNumbers", false, here);
      obj->slider = s;
      // The start value goes in once the limits and wholeNumbers are set, and falls back to the
      // minimum: with min 5 and no "value", the call gets 5.
      obj->slider->SetValueWithoutNotify(Num(p, "value", s.min, here));
      Bindings(obj->slider->onChange, p, "onChange", 1, here + " slider");
    }
    if (j.contains("toggle")) {
      auto p = Part(j, "toggle", here);
      obj->toggle = TogglePart{};
      obj->toggle->isOn = Bool(p, "isOn", false, here);
      // onChange hands the new state to the action as one extra argument; onTurnOn and onTurnOff
      // add none, so their actions get only the written arguments.
      Bindings(obj->toggle->onChange, p, "onChange", 1, here + " toggle");
      Bindings(obj->toggle->onTurnOn, p, "onTurnOn", 0, here + " toggle");
      Bindings(obj->toggle->onTurnOff, p, "onTurnOff", 0, here + " toggle");
    }
    if (j.contains("input")) {
      auto p = Part(j, "input", here);
      obj->input = InputPart{};
      obj->input->text = Str(p, "text", "", here);
      obj->input->placeholder = Str(p, "placeholder", "", here);
      // Read as a float and cut to an integer, so 10.7 becomes 10.
      obj->input->characterLimit = static_cast<int>(Num(p, "characterLimit", 0, here));
      Bindings(obj->input->onChange, p, "onChange", 1, here + " input");
      Bindings(obj->input->onEndEdit, p, "onEndEdit", 1, here + " input");
    }
    if (j.contains("scroll")) {
      auto p = Part(j, "scroll", here);
      obj->scroll = ScrollPart{Bool(p, "horizontal", false, here), Num(p, "position", 0, here)};
    }
    if (j.contains("layoutGroup")) {
      auto p = Part(j, "layoutGroup", here);
      LayoutGroupPart g;
      g.spacing = Num(p, "spacing", 0, here);
      if (p.contains("insets")) {
        // Taken directly from the part without Resolve, so a placeholder is refused here, though
        // the whole "layoutGroup" may be one.
        const auto& in = p["insets"];
        if (!in.is_array() || in.size() != 4)
          Fail(here, "'insets' must be [left, right, top, bottom]");
        for (size_t i = 0; i < 4; ++i) {
          if (!in[i].is_number()) Fail(here, "'insets' must be numbers");
          g.insets[i] = in[i].get<float>();
        }
      }
      obj->layoutGroup = g;
    }
    if (j.contains("group")) {
      auto p = Part(j, "group", here);
      obj->group = GroupPart{Num(p, "alpha", 1, here), Bool(p, "interactable", true, here)};
    }
    if (j.contains("drag")) {
      auto p = Part(j, "drag", here);
      obj->drag = DragPart{};
      Bindings(obj->drag->onDrag, p, "onDrag", 1, here + " drag");
      Bindings(obj->drag->onEndDrag, p, "onEndDrag", 1, here + " drag");
    }
    // Registered under its name for Lookup. The map does not own the object.
    byName.emplace(obj->name, obj.get());
    Access(*obj, j, here);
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
    // Asked only after the children are attached, because a text in a child can serve as the
    // control's name. The failure is kept for BindAll.
    if (NeedsName(*obj, j)) unnamed.push_back(here);
    return obj;
  }

  // Role, label and value text; the names a label reads from are checked with the references.
  void Access(GameObject& obj, const nlohmann::json& j, const std::string& here) {
    obj.role = Str(j, "role", "", here);
    if (!obj.role.empty() && !AccessRoles().count(obj.role))
      Fail(here, fmt::format("unknown role '{}'", obj.role));
    // Both keys go through the same checks by way of a pointer to the member that receives the
    // text.
    for (auto [key, slot] :
         {std::pair{"label", &obj.label}, std::pair{"valueText", &obj.valueText}}) {
      *slot = Str(j, key, "", here);
      std::vector<std::string> named;
      // A missing key is fine, but one that is present with an empty text fails. AccessNames also
      // collects the node names in the text, which are queued so that BindAll can check that they
      // exist.
      if (j.contains(key) && (slot->empty() || !AccessNames(*slot, &named)))
        Fail(here, fmt::format("'{}' must be a text, with a node name inside each {{}}", key));
      for (auto& r : named) names.push_back(PendingName{r, fmt::format("{} {}", here, key)});
    }
    if (obj.role == "dialog" && obj.label.empty())
      Fail(here, "a dialog needs a 'label' (its title)");
    // Two forms are accepted: a string naming a node, which is queued for the name check, or an
    // object whose single key is "sprite". An empty string or an extra key fails.
    if (j.contains("checked")) {
      const auto c = Resolve(j["checked"], here);
      if (c.is_string() && !c.get<std::string>().empty()) {
        obj.checkedBy = c.get<std::string>();
        names.push_back(PendingName{obj.checkedBy, here + " checked"});
      } else if (c.is_object() && c.size() == 1 && c.contains("sprite") && c["sprite"].is_string())
        obj.checkedSprite = c["sprite"].get<std::string>();
      else Fail(here, "'checked' must name a node, or be {\"sprite\": NAME}");
    }
    obj.live = Str(j, "live", "", here);
    if (!obj.live.empty() && obj.live != "polite" && obj.live != "assertive")
      Fail(here, "'live' must be \"polite\" or \"assertive\"");
    obj.liveWhen = Str(j, "liveWhen", "", here);
    if (!obj.liveWhen.empty()) names.push_back(PendingName{obj.liveWhen, here + " liveWhen"});
  }

  // A bound button, a switch, a slider, an input field or a drag area that shows no text.
  static bool NeedsName(const GameObject& obj, const nlohmann::json& j) {
    if (!obj.label.empty() || obj.role == "backdrop" || obj.role == "decorative") return false;
    // A button without onClick does nothing by itself, so it needs no name. Testing obj.button
    // first guarantees that j has a "button" key to index.
    const bool bound =
        obj.button && j["button"].contains("onClick") && !j["button"]["onClick"].is_null();
    if (!bound && !obj.toggle && !obj.slider && !obj.input && !obj.drag) return false;
    // A slider, an input or a drag area needs a label even when there is text inside it. A button
    // or a toggle is excused by any text in its subtree.
    return obj.slider || obj.input || obj.drag || !AnyText(obj);
  }

  // Creates the controller and sets its plain fields at once, while its references wait in `refs`
  // until the nodes they name exist.
  void Component(GameObject& obj, const nlohmann::json& cj, const std::string& where) {
    if (!cj.is_object() || !cj.contains("class") || !cj["class"].is_string())
      Fail(where, "a component needs a text 'class'");
    const std::string cls = cj["class"].get<std::string>();
    const std::string here = fmt::format("{} component {}", where, cls);
    for (const auto& [k, v] : cj.items())
      if (k != "class" && k != "fields" && k != "refs" && k != "comment")
        Fail(here, fmt::format("unknown key '{}'", k));
    const ClassInfo* info = ClassRegistry::Get().Find(cls);
    // A class can be registered without a create function; such a class cannot be placed from a
    // layout.
    if (!info || !info->create) Fail(here, "no controller of that class");
    auto* comp = obj.AddComponent(info->create());
    // Field setters, references and actions take this untyped pointer, not the component pointer,
    // so the conversion must come from the same ClassInfo.
    void* self = info->self(comp);
    if (cj.contains("fields")) {
      for (const auto& [name, value] : cj["fields"].items()) {
        const FieldInfo* f = info->FindField(name);
        if (!f) Fail(here, fmt::format("unknown field '{}'", name));
        // The setter knows the expected type but not the place in the layout, so its error is
        // thrown again with the path added.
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
        // The name is used as written; unlike a field value, it does not go through Resolve.
        refs.push_back(PendingRef{self, r, value.get<std::string>(), here});
      }
    }
  }

  // A node by name: inside what is being built, then in the scene; "Template/Node" reaches
  // into a template's prototype.
  GameObject* Lookup(const std::string& target, std::string* err) const {
    // Splits at the first slash: "Row/Icon" looks for "Icon" in the prototype of template "Row".
    // Without a store the text is treated as an ordinary name. A failure here is final and does
    // not fall back to the scene.
    if (const auto slash = target.find('/'); slash != std::string::npos && store) {
      auto it = store->byName.find(target.substr(0, slash));
      if (it == store->byName.end()) {
        *err = fmt::format("no template '{}'", target.substr(0, slash));
        return nullptr;
      }
      GameObject* proto = it->second->prototype.get();
      const std::string rest = target.substr(slash + 1);
      GameObject* found =
          proto && proto->name == rest ? proto : (proto ? proto->Find(rest) : nullptr);
      if (!found) *err = fmt::format("template '{}' has no object '{}'", it->first, rest);
      return found;
    }
    // The first map that holds the name decides. A node in the template therefore hides a scene
    // node of the same name, and a duplicate inside the template is an error even if the scene has
    // just one.
    for (const NameMap* map : {&byName, fallback}) {
      if (!map) continue;
      auto [lo, hi] = map->equal_range(target);
      if (lo == hi) continue;
      if (std::next(lo) != hi) {
        *err = fmt::format("more than one object is named '{}'", target);
        return nullptr;
      }
      return lo->second;
    }
    // A copy can be made long after the load, when objects have come and gone, so the current tree
    // is searched instead of a stored map.
    if (fallbackScene) {
      std::vector<GameObject*> found;
      std::function<void(GameObject*)> walk = [&](GameObject* o) {
        // Two matches already prove the name ambiguous, so the walk stops there. Objects marked
        // for destruction are skipped with their subtrees, so one that is about to go neither
        // matches nor makes a name ambiguous.
        if (found.size() > 1 || o->markedForDestroy) return;
        if (o->name == target) found.push_back(o);
        for (auto& ch : o->children) walk(ch.get());
      };
      for (auto& r : fallbackScene->Roots()) walk(r.get());
      if (found.size() == 1) return found.front();
      if (found.size() > 1) {
        *err = fmt::format("more than one object is named '{}'", target);
        return nullptr;
      }
    }
    *err = fmt::format("names no object '{}'", target);
    return nullptr;
  }

  // Second pass: references, then label names, then events, then the check for unnamed controls.
  // It throws at the first fault, so the whole build must be dropped if it fails.
  void BindAll() {
    for (const auto& p : refs) {
      // This kind of reference takes the template itself, not a node, so its name is looked up
      // only in the store. The pointer it receives is owned by the store.
      if (p.ref->bindTemplate) {
        if (!store) Fail(p.where, "no templates here");
        auto it = store->byName.find(p.target);
        if (it == store->byName.end())
          Fail(p.where,
               fmt::format("reference '{}' names no template '{}'", p.ref->name, p.target));
        p.ref->bindTemplate(p.self, it->second.get());
        continue;
      }
      std::string err;
      GameObject* node = Lookup(p.target, &err);
      if (!node) Fail(p.where, fmt::format("reference '{}' {}", p.ref->name, err));
      // The object exists, but bind returns false when it lacks the part or component that the
      // reference needs.
      if (!p.ref->bind(p.self, node))
        Fail(p.where, fmt::format("reference '{}': object '{}' has no {}", p.ref->name, p.target,
                                  p.ref->wants));
    }
    // Only checks that each name leads to exactly one node. The node found is not kept.
    for (const auto& n : names) {
      std::string err;
      if (!Lookup(n.target, &err)) Fail(n.where, fmt::format("'{{{}}}' {}", n.target, err));
    }
    for (const auto& e : events) {
      // Splits at the last dot, so an object name may contain dots: "Panel.Top.Open" means action
      // "Open" on "Panel.Top". An empty half on either side is refused.
      const auto dot = e.call.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == e.call.size())
        Fail(e.where, fmt::format("'{}' must be Object.Action", e.call));
      const std::string objName = e.call.substr(0, dot), action = e.call.substr(dot + 1);
      std::string err;
      GameObject* node = Lookup(objName, &err);
      if (!node) Fail(e.where, fmt::format("'{}' {}", e.call, err));
      EventBinding b;
      // The first component, in the order of the list, that has the action gets the event. A
      // component whose class is not registered is passed over.
      for (auto& c : node->components) {
        const ClassInfo* info = ClassRegistry::Get().Find(c->ClassName());
        if (!info) continue;
        if (const ActionInfo* a = info->FindAction(action)) {
          b = EventBinding{c.get(), a, info->self(c.get()), e.args, e.call};
          break;
        }
      }
      if (!b.action)
        Fail(e.where, fmt::format("'{}': no controller on '{}' has the action '{}'", e.call,
                                  objName, action));
      // A slider's onChange with "args": [2] gives 1 written argument plus 1 for the new value, so
      // the action must take 2.
      if (b.action->arity != e.args.size() + e.extra)
        Fail(e.where, fmt::format("'{}' takes {} argument(s), the binding gives {}", e.call,
                                  b.action->arity, e.args.size() + e.extra));
      e.slot->push_back(std::move(b));
    }
    if (!unnamed.empty())
      Fail(unnamed.front(),
           "a control without text needs a 'label' (what a screen reader calls it)");
  }
};

// Copies how a node looks from the prototype (a controller may have changed it).
void CopyLook(const GameObject& from, GameObject& to) {
  // Parts that carry events, such as the button or the slider, are left out: the prototype's
  // bindings can point at the prototype's own components. Those parts of the copy come from the
  // JSON instead.
  to.active = from.active;
  to.cssClass = from.cssClass;
  to.rect = from.rect;
  to.position = from.position;
  to.scale = from.scale;
  to.alpha = from.alpha;
  to.text = from.text;
  to.image = from.image;
  to.layoutGroup = from.layoutGroup;
  to.group = from.group;
  // Children are paired by position, which fits because both trees come from the same JSON. If one
  // list is longer, its surplus children are left alone.
  for (size_t i = 0; i < from.children.size() && i < to.children.size(); ++i)
    CopyLook(*from.children[i], *to.children[i]);
}

// Screens kept in files of their own (layout/screens/*.json, in name order) join the scene:
// their templates are added, and each of their objects becomes a root, or with "parent"
// (and optionally "before", a sibling's name) a child of that scene.json node.
nlohmann::json* FindJsonNode(nlohmann::json& node, const std::string& name) {
  // Depth first, and the first match wins, so a repeated name is no error here. The is_object test
  // must come first because value() throws on other JSON types.
  if (node.is_object() && node.value("name", std::string()) == name) return &node;
  if (node.is_object() && node.contains("children") && node["children"].is_array())
    for (auto& ch : node["children"])
      if (auto* f = FindJsonNode(ch, name)) return f;
  return nullptr;
}

void MergeScreenFiles(const std::string& dir, nlohmann::json& scene) {
  const fs::path screens = fs::path(dir) / "screens";
  std::error_code ec;
  // A layout without a screens folder is valid. The error_code overload makes a missing folder
  // return false instead of throwing.
  if (!fs::is_directory(screens, ec)) return;
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(screens, ec))
    if (e.path().extension() == ".json") paths.push_back(e.path());
  // Directory order is unspecified, so sorting makes the result repeatable. It also lets a file
  // attach its objects to ones added by a file earlier in the order.
  std::sort(paths.begin(), paths.end());
  if (!scene.contains("objects")) scene["objects"] = nlohmann::json::array();
  for (const auto& path : paths) {
    const std::string file = path.string();
    nlohmann::json part = ReadJson(file);
    if (!part.is_object()) throw LayoutError(fmt::format("{}: must be a JSON object", file));
    if (part.contains("templates")) {
      if (!part["templates"].is_object())
        throw LayoutError(fmt::format("{}: templates: must be an object of name: node", file));
      if (!scene.contains("templates")) scene["templates"] = nlohmann::json::object();
      for (auto& [name, node] : part["templates"].items()) {
        // The name may come from scene.json or from a screen file merged before; either way
        // nothing is overwritten.
        if (scene["templates"].contains(name))
          throw LayoutError(fmt::format("{}: templates.{}: the name is taken", file, name));
        scene["templates"][name] = node;
      }
    }
    if (!part.contains("objects")) continue;
    if (!part["objects"].is_array())
      throw LayoutError(fmt::format("{}: objects: must be a list", file));
    size_t i = 0;
    // Copied by value because "parent" and "before" are removed below. They only direct the merge,
    // and Node would reject them as unknown keys.
    for (auto obj : part["objects"]) {
      const std::string where = fmt::format("{}: objects[{}]", file, i++);
      if (!obj.is_object()) throw LayoutError(where + ": an object must be a JSON object");
      const std::string parent = obj.value("parent", std::string());
      const std::string before = obj.value("before", std::string());
      obj.erase("parent");
      obj.erase("before");
      if (parent.empty()) {
        scene["objects"].push_back(obj);
        continue;
      }
      nlohmann::json* target = nullptr;
      // Searches the scene's objects, including those merged so far, but not the templates.
      for (auto& root : scene["objects"])
        if ((target = FindJsonNode(root, parent))) break;
      if (!target) throw LayoutError(fmt::format("{}: parent '{}' names no object", where, parent));
      // Indexing adds a null entry when the parent has no "children", and the next line makes it
      // an empty array.
      auto& kids = (*target)["children"];
      if (!kids.is_array()) kids = nlohmann::json::array();
      // Without "before" the object goes last. Several objects naming the same sibling keep their
      // order: inserting A and then B before X gives A, B, X.
      auto at = kids.end();
      if (!before.empty()) {
        at = std::find_if(kids.begin(), kids.end(), [&](const nlohmann::json& k) {
          return k.is_object() && k.value("name", std::string()) == before;
        });
        if (at == kids.end())
          throw LayoutError(fmt::format("{}: '{}' has no child '{}'", where, parent, before));
      }
      kids.insert(at, obj);
    }
  }
}

}  // namespace

LayoutFiles LoadLayout(const std::string& dir) {
  LayoutFiles files;
  files.dir = dir;
  files.settings = ReadJson((fs::path(dir) / "settings.json").string());
  // Resolve looks keys up in the settings, so another JSON type is refused before any node is
  // built.
  if (!files.settings.is_object())
    throw LayoutError(fmt::format("{}/settings.json: must be a JSON object", dir));
  files.scene = ReadJson((fs::path(dir) / "scene.json").string());
  MergeScreenFiles(dir, files.scene);
  return files;
}

// There is no default: a missing key throws just as a wrong type does. A placeholder is not
// followed.
bool SettingBool(const LayoutFiles& layout, const std::string& key) {
  const std::string file = (fs::path(layout.dir) / "settings.json").string();
  if (!layout.settings.contains(key)) throw LayoutError(fmt::format("{}: {}: missing", file, key));
  if (!layout.settings[key].is_boolean())
    throw LayoutError(fmt::format("{}: {}: must be true or false", file, key));
  return layout.settings[key].get<bool>();
}

// The objects and templates are held locally until the binding has succeeded, so a LayoutError
// thrown on the way leaves `scene` as it was.
void BuildScene(const LayoutFiles& layout, Scene& scene) {
  auto store = std::make_shared<Scene::TemplateStore>();
  store->file = (fs::path(layout.dir) / "scene.json").string();
  // The store keeps its own copy, because later template copies need the settings when `layout`
  // may be gone.
  store->settings = layout.settings;
  Builder b{store->file, store->settings, store.get()};
  // A missing "objects" becomes a null value, which the list check below rejects. The const
  // reference keeps that temporary alive.
  const auto& objects =
      layout.scene.contains("objects") ? layout.scene["objects"] : nlohmann::json();
  if (!objects.is_array()) b.Fail("objects", "must be a list");
  std::vector<std::unique_ptr<GameObject>> built;
  size_t i = 0;
  for (const auto& j : objects) built.push_back(b.Node(j, fmt::format("objects[{}]", i++)));

  // Templates: each prototype is built and bound now, so that a template naming an unknown
  // reference, action or template stops the load, not the first copy.
  std::vector<Builder> tplBuilders;
  if (layout.scene.contains("templates")) {
    const auto& tj = layout.scene["templates"];
    if (!tj.is_object()) b.Fail("templates", "must be an object of name: node");
    for (const auto& [name, node] : tj.items()) {
      auto tpl = std::make_unique<Template>();
      tpl->name = name;
      tpl->json = node;
      // The scene's nodes are already in b.byName at this point, which is why the objects are
      // built before the templates. The builder `b` must stay in place until the last BindAll.
      Builder tb{store->file, store->settings, store.get(), &b.byName};
      tpl->prototype = tb.Node(node, fmt::format("templates.{}", name), name);
      // All prototypes are stored before anything is bound, so templates can refer to each other
      // in any order and scene objects can reach into them.
      store->byName[name] = std::move(tpl);
      tplBuilders.push_back(std::move(tb));
    }
  }
  b.BindAll();
  for (auto& tb : tplBuilders) tb.BindAll();
  scene.templates = store;
  for (auto& o : built) scene.AddRoot(std::move(o));
}

// Runs Node again on the template's JSON, so the copy gets components and bindings of its own. The
// caller receives an object that has not been added to the scene.
std::unique_ptr<GameObject> BuildFromTemplate(Scene& scene, const Template& tpl, GameObject*) {
  if (!scene.templates) throw LayoutError("the scene has no templates");
  Builder b{scene.templates->file, scene.templates->settings, scene.templates.get()};
  b.fallbackScene = &scene;
  auto obj = b.Node(tpl.json, fmt::format("templates.{}", tpl.name), tpl.name);
  // Brings over changes made to the prototype since the load, such as a new text or colour, which
  // the JSON does not contain.
  if (tpl.prototype) CopyLook(*tpl.prototype, *obj);
  b.BindAll();
  // A plain pointer, so the template must outlive the copy.
  obj->fromTemplate = &tpl;
  return obj;
}

std::string FindAssetDir(const std::string& given, const char* envVar, const std::string& name) {
  // An explicit folder, or a non-empty environment variable, is returned without checking that it
  // exists. An empty variable counts as unset.
  if (!given.empty()) return given;
  if (const char* env = std::getenv(envVar); env && *env) return env;
  std::error_code ec;
  // This link exists on Linux; if it cannot be read, the search goes straight to the source tree.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Next to the program, then where `cmake --install` puts it (PREFIX/bin and
    // PREFIX/share/kinwell); a build tree falls through to its sources.
    const fs::path bin = exe.parent_path();
    // For a program in /usr/bin and the name "web", this tries /usr/bin/web and then
    // /usr/share/kinwell/web.
    for (const fs::path& p : {bin / name, bin.parent_path() / "share/kinwell" / name})
      if (fs::is_directory(p)) return p.lexically_normal().string();
  }
  // The last resort is a path fixed at compile time and is not checked here, so a missing folder
  // shows up only when its files are read.
  return (fs::path(KINWELL_SOURCE_DIR) / name).string();
}

}  // namespace kinwell::engine
