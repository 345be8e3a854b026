/*
 * Turns the drawn part of a scene into JSON text and works out what changed between updates. Both
 * routes copy a node into a NodeLook with Capture and print it with AppendOwnJson: AppendNodeJson
 * does so afresh on each call, while SceneTracker keeps the look and its text per node. Update
 * does a full Walk when the structure moved and otherwise only a Look at each known node; both
 * fill changes_. Snapshot joins the kept texts, so it shows the scene as of the last Update.
 * Patterns such as "{title}, {count}" are resolved in two steps: AccessSources finds the nodes and
 * AccessTextOf builds the words.
 */
#include "engine/snapshot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>

#include <fmt/format.h>

#include "engine/text.h"

namespace kinwell::engine {
namespace {

// Appends `s` as a quoted JSON string. One scan decides the route: text with nothing to escape is
// copied whole, the rest goes byte by byte. The recursive call ends only because repaired text
// passes IsValidUtf8.
void Escaped(std::string& out, const std::string& s) {
  bool plain = true, ascii = true;
  for (unsigned char c : s) {
    plain = plain && c >= 0x20 && c != '"' && c != '\\';
    ascii = ascii && c < 0x80;
  }
  // The page is sent valid UTF-8 only.
  if (!ascii && !IsValidUtf8(s)) return Escaped(out, RepairUtf8(s));
  out += '"';
  if (plain) {
    out += s;
    out += '"';
    return;
  }
  // The bytes are read as unsigned: with a signed char, every byte of a multi-byte character would
  // compare below 0x20 and be escaped as a control character instead of being copied through.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Whole values print without a fraction and others with five significant digits, so 1234.56 goes
// out as 1234.6. Two values that round to the same digits give the same text and are not reported
// as a change.
void Num(std::string& out, float v) {
  char buf[32];
  std::to_chars_result r;
  if (v == static_cast<float>(static_cast<int>(v)) && v > -1e9f && v < 1e9f)
    r = std::to_chars(buf, buf + sizeof buf, static_cast<int>(v));
  else if (std::isfinite(v))
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5);
  else r = std::to_chars(buf, buf + sizeof buf, 0);
  out.append(buf, r.ptr);
}

// "[a,b,...]"; the list is never empty.
void Nums(std::string& out, std::initializer_list<float> values) {
  out += '[';
  for (float v : values) {
    Num(out, v);
    out += ',';
  }
  // Every value leaves a comma behind it and the last one becomes the bracket. With an empty list
  // this would overwrite the opening bracket instead.
  out.back() = ']';
}

// The leading comma means a key can only follow another one, which is why AppendOwnJson writes
// "id" by hand first. `k` is not escaped, so it must be a plain literal.
void Key(std::string& out, const char* k) {
  out += ",\"";
  out += k;
  out += "\":";
}

// Position, scale, alpha, role and label do not count: a node with only these shows nothing by
// itself.
bool HasLook(const GameObject& n) {
  return n.rect || !n.cssClass.empty() || n.text || n.image || n.button || n.slider || n.toggle ||
         n.input || n.scroll || n.layoutGroup || n.group || n.drag;
}

// Descendants count even while inactive, so hiding the only widget under a root does not by itself
// stop that root from being drawn.
bool AnyLook(const GameObject& n) {
  if (HasLook(n)) return true;
  for (auto& c : n.children)
    if (AnyLook(*c)) return true;
  return false;
}

// The nearest node of that name, from `from` outwards. A parent's subtree is searched without
// the child the search came from: that one held no such name.
const GameObject* Nearest(const GameObject& from, const std::string& name) {
  const GameObject* searched = nullptr;
  for (const GameObject* a = &from; a; searched = a, a = a->parent) {
    if (a->name == name) return a;
    // Direct children are tried before anything deeper, so a sibling of that name wins over a node
    // of the same name nested inside another sibling.
    for (auto& ch : a->children)
      if (ch->name == name) return ch.get();
    for (auto& ch : a->children)
      if (ch.get() != searched)
        if (const GameObject* f = ch->Find(name)) return f;
  }
  return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::set<std::string>& AccessRoles() {
  static const std::set<std::string> roles = {"dialog",  "screen",  "backdrop", "close",
                                              "back",    "stepper", "progress", "decorative",
                                              "choices", "list"};
  return roles;
}

// Checks a pattern and, when `names` is given, appends the names in it. "{a} of {b}" yields a and
// b; "{}", "{a", "a}" and "{a{b}" are refused. The list is not cleared first, and after a refusal
// it may hold the names found before the bad spot.
bool AccessNames(const std::string& pattern, std::vector<std::string>* names) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '}') return false;
    if (pattern[i] != '{') continue;
    const size_t end = pattern.find('}', i);
    if (end == std::string::npos || end == i + 1) return false;
    const std::string name = pattern.substr(i + 1, end - i - 1);
    if (name.find('{') != std::string::npos) return false;
    if (names) names->push_back(name);
    // Skips the name and its closing brace, so a '}' met by the loop itself is one without an
    // opening.
    i = end;
  }
  return true;
}

// Gives one entry per placeholder, null when the node is missing or hidden, so that entry k
// belongs to placeholder k in AccessTextOf. An unclosed '{' gives no entry, and AccessTextOf
// treats it the same way; the two scans must stay alike.
void AccessSources(const GameObject& node, const std::string& pattern,
                   std::vector<const GameObject*>& out) {
  out.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
    if (end == std::string::npos) continue;
    const GameObject* src = Nearest(node, pattern.substr(i + 1, end - i - 1));
    // Visibility is decided here and not again when the texts are read. A tracker keeps this list
    // between walks, so showing or hiding a named node has to move the structure epoch to be
    // noticed.
    out.push_back(src && src->ActiveInHierarchy() ? src : nullptr);
    i = end;
  }
}

// Fills in the values first and tidies the result afterwards, so commas and spaces inside a value
// are treated like those of the pattern. "{a}, {b}" with an empty first value and "3/5" becomes ",
// 3/5" and ends as "3 of 5".
std::string AccessTextOf(const std::string& pattern, const std::vector<std::string>& values) {
  std::string raw;
  size_t k = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
    if (end == std::string::npos) {
      raw += pattern[i];
      continue;
    }
    if (k < values.size()) raw += values[k];
    // Counts placeholders even past the end of `values`; those without a value read as empty.
    ++k;
    i = end;
  }
  // Parts between commas with one space between words; a part left empty by a hidden node
  // is dropped with its comma, and a count like "3/5" reads "3 of 5".
  std::string out, part;
  // Ends the current part. A part never starts with a space and holds no two in a row, so at most
  // one trailing space has to go before the test for emptiness.
  auto flush = [&] {
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.empty()) return;
    if (!out.empty()) out += ", ";
    out += part;
    part.clear();
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ',') {
      flush();
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!part.empty() && part.back() != ' ') part += ' ';
      continue;
    }
    // Both neighbours must be digits, so "and/or" keeps its slash.
    if (c == '/' && i > 0 && IsDigit(raw[i - 1]) && i + 1 < raw.size() && IsDigit(raw[i + 1])) {
      part += " of ";
      continue;
    }
    part += c;
  }
  flush();
  return out;
}

std::string AccessText(const GameObject& node, const std::string& pattern) {
  std::vector<const GameObject*> sources;
  AccessSources(node, pattern, sources);
  std::vector<std::string> values;
  for (const GameObject* src : sources)
    values.push_back(src && src->text ? src->text->text : std::string());
  return AccessTextOf(pattern, values);
}

// The test for roots, which need something to show somewhere below them. It does not look at
// markedForDestroy; the callers here check that first.
bool IsDrawn(const GameObject& node) { return node.active && AnyLook(node); }

// Everything a node's own keys in the snapshot are made from (its children aside), kept so that
// a later frame can tell whether the node shows anything else.
struct NodeLook {
  std::string name, cssClass, role, label, valueText;  // label, valueText: the patterns
  // Empty while the node named by liveWhen is missing or inactive, which leaves the key out.
  std::string live;
  int checked = -1;                           // -1: not a choice
  std::vector<std::string> labelIn, valueIn;  // the texts of the nodes they name
  std::optional<Rect> rect;
  Vec2 position, scale;
  // The node's own alpha times that of its group: 0.5 and 0.5 are kept as 0.25.
  float alpha = 1;
  std::optional<TextPart> text;
  std::optional<ImagePart> image;
  int button = -1;                             // -1: none; 0: not clickable
  std::optional<std::array<float, 4>> slider;  // min, max, value, whole numbers
  int toggle = -1;
  bool input = false;
  std::string inputText, placeholder;
  int maxLength = 0;
  std::optional<ScrollPart> scroll;
  std::optional<LayoutGroupPart> layout;
  bool drag = false;
};

namespace {

// Assigns when the value differs; whether it did. Comparing first leaves a look that did not
// change untouched: a frame mostly reads.
template <typename T, typename U>
bool Put(T& slot, const U& value) {
  if (slot == value) return false;
  slot = value;
  return true;
}

bool SourceTexts(const std::vector<const GameObject*>& sources, std::vector<std::string>& texts) {
  bool moved = texts.size() != sources.size();
  texts.resize(sources.size());
  // A named empty string lets the conditional below yield a reference; a temporary there would
  // copy each text on every frame.
  static const std::string none;
  for (size_t i = 0; i < sources.size(); ++i) {
    const GameObject* src = sources[i];
    moved |= Put(texts[i], src && src->text ? src->text->text : none);
  }
  return moved;
}

// Brings `l` up to the node; whether anything in it moved.
bool Capture(const GameObject& n, const std::vector<const GameObject*>& labelFrom,
             const std::vector<const GameObject*>& valueFrom, const GameObject* checkedFrom,
             const GameObject* liveFrom, NodeLook& l) {
  // The results are joined with |= and not ||, which would stop at the first difference and leave
  // the later fields stale.
  bool moved = Put(l.name, n.name);
  static const std::string silent;
  moved |= Put(l.live,
               n.liveWhen.empty() || (liveFrom && liveFrom->ActiveInHierarchy()) ? n.live : silent);
  int checked = -1;
  // checkedBy takes precedence over checkedSprite. A named node that cannot be found counts as
  // unchecked (0), not as "not a choice" (-1).
  if (!n.checkedBy.empty()) checked = checkedFrom && checkedFrom->ActiveInHierarchy() ? 1 : 0;
  else if (!n.checkedSprite.empty()) checked = n.image && n.image->sprite == n.checkedSprite;
  moved |= Put(l.checked, checked);
  moved |= Put(l.cssClass, n.cssClass);
  moved |= Put(l.role, n.role);
  moved |= Put(l.label, n.label);
  moved |= Put(l.valueText, n.valueText);
  moved |= SourceTexts(labelFrom, l.labelIn);
  moved |= SourceTexts(valueFrom, l.valueIn);
  moved |= Put(l.rect, n.rect);
  moved |= Put(l.position, n.position);
  moved |= Put(l.scale, n.scale);
  moved |= Put(l.alpha, n.alpha * (n.group ? n.group->alpha : 1.f));
  moved |= Put(l.text, n.text);
  moved |= Put(l.image, n.image);
  moved |=
      Put(l.button, n.button ? (n.button->interactable && !n.button->onClick.empty() ? 1 : 0) : -1);
  std::optional<std::array<float, 4>> slider;
  if (n.slider)
    slider = std::array<float, 4>{n.slider->min, n.slider->max, n.slider->value,
                                  n.slider->wholeNumbers ? 1.f : 0.f};
  moved |= Put(l.slider, slider);
  moved |= Put(l.toggle, n.toggle ? (n.toggle->isOn ? 1 : 0) : -1);
  moved |= Put(l.input, n.input.has_value());
  // Without an input the old texts stay in the look. That does no harm, because AppendOwnJson
  // writes them only when `input` is set.
  if (n.input) {
    moved |= Put(l.inputText, n.input->text);
    moved |= Put(l.placeholder, n.input->placeholder);
    moved |= Put(l.maxLength, n.input->characterLimit);
  }
  moved |= Put(l.scroll, n.scroll);
  moved |= Put(l.layout, n.layoutGroup);
  moved |= Put(l.drag, n.drag.has_value());
  return moved;
}

// The node's own keys, without the closing brace (its children may follow).
void AppendOwnJson(std::string& out, uint64_t id, const NodeLook& n) {
  // Keys come in a fixed order and most defaults are left out, so equal looks give equal text;
  // SceneTracker relies on this when it compares texts. A reader must take a missing "pos" as 0,0,
  // "scale" as 1,1 and "alpha" or "fill" as 1.
  out += "{\"id\":";
  char idBuf[24];
  out.append(idBuf, std::to_chars(idBuf, idBuf + sizeof idBuf, id).ptr);
  Key(out, "name");
  Escaped(out, n.name);
  if (!n.cssClass.empty()) {
    Key(out, "cls");
    Escaped(out, n.cssClass);
  }
  if (!n.role.empty()) {
    Key(out, "role");
    Escaped(out, n.role);
  }
  if (!n.label.empty()) {
    Key(out, "label");
    Escaped(out, AccessTextOf(n.label, n.labelIn));
  }
  if (!n.valueText.empty()) {
    Key(out, "valueText");
    Escaped(out, AccessTextOf(n.valueText, n.valueIn));
  }
  if (n.checked >= 0) {
    Key(out, "checked");
    out += n.checked ? "1" : "0";
  }
  if (!n.live.empty()) {
    Key(out, "live");
    Escaped(out, n.live);
  }
  if (n.rect) {
    Key(out, "rect");
    Nums(out, {n.rect->anchorMin.x, n.rect->anchorMin.y, n.rect->anchorMax.x, n.rect->anchorMax.y,
               n.rect->offsetMin.x, n.rect->offsetMin.y, n.rect->offsetMax.x, n.rect->offsetMax.y});
  }
  if (n.position.x != 0 || n.position.y != 0) {
    Key(out, "pos");
    Nums(out, {n.position.x, n.position.y});
  }
  if (n.scale.x != 1 || n.scale.y != 1) {
    Key(out, "scale");
    Nums(out, {n.scale.x, n.scale.y});
  }
  if (n.alpha != 1) {
    Key(out, "alpha");
    Num(out, n.alpha);
  }
  if (n.text) {
    Key(out, "text");
    Escaped(out, n.text->text);
    Key(out, "fontSize");
    Num(out, n.text->fontSize);
  }
  if (n.image) {
    if (!n.image->sprite.empty()) {
      Key(out, "sprite");
      Escaped(out, n.image->sprite);
    }
    if (n.image->fill != 1) {
      Key(out, "fill");
      Num(out, n.image->fill);
    }
    if (!n.image->color.empty()) {
      Key(out, "color");
      Escaped(out, n.image->color);
    }
    // An image with neither sprite nor colour would otherwise leave no trace in the text.
    if (n.image->sprite.empty() && n.image->color.empty()) {
      Key(out, "image");
      out += "1";
    }
  }
  if (n.button >= 0) {
    Key(out, "button");
    out += n.button ? "1" : "0";
  }
  if (n.slider) {
    const auto& v = *n.slider;
    Key(out, "slider");
    out += '[';
    Num(out, v[0]);
    out += ',';
    Num(out, v[1]);
    out += ',';
    Num(out, v[2]);
    out += ',';
    out += v[3] != 0 ? "1" : "0";
    out += ']';
  }
  if (n.toggle >= 0) {
    Key(out, "toggle");
    out += n.toggle ? "1" : "0";
  }
  if (n.input) {
    Key(out, "input");
    Escaped(out, n.inputText);
    if (!n.placeholder.empty()) {
      Key(out, "placeholder");
      Escaped(out, n.placeholder);
    }
    if (n.maxLength > 0) {
      Key(out, "maxLength");
      out += std::to_string(n.maxLength);
    }
  }
  if (n.scroll) {
    Key(out, "scroll");
    out += '[';
    out += n.scroll->horizontal ? "1" : "0";
    out += ',';
    Num(out, n.scroll->position);
    out += ']';
  }
  if (n.layout) {
    Key(out, "layout");
    out += '[';
    Num(out, n.layout->spacing);
    for (float v : n.layout->insets) {
      out += ',';
      Num(out, v);
    }
    out += ']';
  }
  if (n.drag) {
    Key(out, "drag");
    out += "1";
  }
}

// The test for children. Unlike a root, an active child is written even when nothing in it has a
// look.
bool Drawn(const GameObject& child) { return child.active && !child.markedForDestroy; }

}  // namespace

// Keeps nothing between calls, so the nodes named by the patterns are searched for again each
// time. The node itself is written whatever its state; only its children are filtered.
void AppendNodeJson(std::string& out, const GameObject& n) {
  std::vector<const GameObject*> labelFrom, valueFrom;
  if (!n.label.empty()) AccessSources(n, n.label, labelFrom);
  if (!n.valueText.empty()) AccessSources(n, n.valueText, valueFrom);
  NodeLook look;
  Capture(n, labelFrom, valueFrom, n.checkedBy.empty() ? nullptr : Nearest(n, n.checkedBy),
          n.liveWhen.empty() ? nullptr : Nearest(n, n.liveWhen), look);
  AppendOwnJson(out, n.id, look);
  bool first = true;
  for (auto& c : n.children) {
    if (!Drawn(*c)) continue;
    // The list is opened at the first drawn child, so a node whose children are all hidden gets no
    // "children" key.
    if (first) {
      Key(out, "children");
      out += '[';
      first = false;
    } else out += ',';
    AppendNodeJson(out, *c);
  }
  if (!first) out += ']';
  out += '}';
}

std::string SceneSnapshot(const Scene& scene) {
  std::string out;
  out.reserve(1 << 16);
  out += "{\"roots\":[";
  bool first = true;
  for (auto& r : scene.Roots()) {
    if (r->markedForDestroy || !IsDrawn(*r)) continue;
    if (!first) out += ',';
    first = false;
    AppendNodeJson(out, *r);
  }
  out += "]}";
  return out;
}

// --- SceneTracker ---------------------------------------------------------------------------

struct SceneTracker::Entry {
  uint64_t id = 0;
  const GameObject* node = nullptr;  // valid while the structure epoch stays
  // Parent 0 stands for the top level, so no node may have the id 0.
  uint64_t parent = 0, prevParent = 0;
  uint64_t seen = 0;  // the walk that last found it drawn
  bool kept = false;  // drawn before under the same parent
  NodeLook look;
  // The text from AppendOwnJson, still without its closing brace so that children can be added.
  std::string own;
  // Found during a walk and, like `node`, usable only until the structure moves.
  std::vector<const GameObject*> labelFrom, valueFrom;
  const GameObject *checkedFrom = nullptr, *liveFrom = nullptr;
  std::vector<uint64_t> children, prevChildren;
};

// Defined here because Entry is a complete type only from this point on.
SceneTracker::SceneTracker() = default;
SceneTracker::~SceneTracker() = default;

bool SceneTracker::Changes::Empty() const {
  return removed.empty() && added.empty() && changed.empty() && order.empty();
}

// Refreshes one entry and records a change if its text differs. `fresh` forces the text to be
// built even when the look did not move, as for a node without a usable earlier text.
void SceneTracker::Look(Entry& e, bool fresh) {
  if (!Capture(*e.node, e.labelFrom, e.valueFrom, e.checkedFrom, e.liveFrom, e.look) && !fresh)
    return;
  std::string own;
  own.reserve(e.own.size() + 16);
  AppendOwnJson(own, e.node->id, e.look);
  // A look can move without its text moving, for example by a difference lost in rounding.
  if (own == e.own) return;
  // Only a kept node is reported here; one that is new or has a new parent goes out through
  // `added` with its full text.
  if (!fresh && e.kept) changes_.changed.push_back({e.node->id, std::move(e.own), own});
  e.own = std::move(own);
}

// Visits a node and its drawn children, parents first. The parent's `kept` flag must be settled
// before its children are visited, because they read it.
uint64_t SceneTracker::Visit(const GameObject& n, uint64_t parent) {
  auto [it, fresh] = entries_.try_emplace(n.id);
  // This reference is used again after the recursive calls, and order_ stores its address, so
  // entries_ must not move its elements when others are inserted.
  Entry& e = it->second;
  e.id = n.id;
  e.node = &n;
  // The marker for a node not drawn before must differ from 0, which would mean that it used to be
  // a root.
  e.prevParent = fresh ? UINT64_MAX : e.parent;
  e.parent = parent;
  e.seen = walk_;
  // A node that moved to another parent is not kept: it is reported as removed and then added.
  e.kept = !fresh && e.prevParent == parent;
  if (!n.label.empty()) AccessSources(n, n.label, e.labelFrom);
  else e.labelFrom.clear();
  if (!n.valueText.empty()) AccessSources(n, n.valueText, e.valueFrom);
  else e.valueFrom.clear();
  e.checkedFrom = n.checkedBy.empty() ? nullptr : Nearest(n, n.checkedBy);
  e.liveFrom = n.liveWhen.empty() ? nullptr : Nearest(n, n.liveWhen);
  if (!e.kept) e.own.clear();
  Look(e, !e.kept);
  order_.push_back(&e);
  // Under a parent that is itself new, the node already goes out inside the parent's text and
  // needs no entry of its own.
  if (!e.kept && (parent == 0 || entries_.at(parent).kept)) added_.push_back(n.id);
  e.prevChildren = std::move(e.children);
  std::vector<uint64_t> kids;
  for (auto& c : n.children)
    if (Drawn(*c)) kids.push_back(Visit(*c, n.id));
  e.children = std::move(kids);
  return n.id;
}

// Writes the same shape as AppendNodeJson, but from the kept texts, without touching the scene.
void SceneTracker::AppendSubtree(std::string& out, uint64_t id) const {
  const Entry& e = entries_.at(id);
  out += e.own;
  bool first = true;
  for (uint64_t c : e.children) {
    if (first) {
      Key(out, "children");
      out += '[';
      first = false;
    } else out += ',';
    AppendSubtree(out, c);
  }
  if (!first) out += ']';
  out += '}';
}

// Visits the whole scene and derives removals, additions and reorderings by comparing it with the
// previous walk. A null scene leaves no roots, so everything drawn before counts as removed.
void SceneTracker::Walk(const Scene* scene) {
  ++walk_;
  // The old order and roots must be saved before they are cleared and refilled below; the
  // comparison needs both.
  std::vector<uint64_t> prevOrder, prevRoots = std::move(roots_);
  for (const Entry* e : order_) prevOrder.push_back(e->id);
  order_.clear();
  roots_.clear();
  added_.clear();
  undrawnRoots_.clear();
  if (scene)
    for (auto& r : scene->Roots()) {
      if (r->markedForDestroy) continue;
      if (IsDrawn(*r)) roots_.push_back(Visit(*r, 0));
      else undrawnRoots_.push_back(r.get());
    }
  auto kept = [&](uint64_t id) {
    auto it = entries_.find(id);
    return it != entries_.end() && it->second.seen == walk_ && it->second.kept;
  };
  // Removed: drawn before and not kept, topmost (the parent it had then was kept).
  for (uint64_t id : prevOrder) {
    const Entry& e = entries_.at(id);
    if (e.seen == walk_ && e.kept) continue;
    // Visit overwrote the parent of a node that moved, so its old one is in prevParent; a vanished
    // node still has it in `parent`. If 7 vanishes from under a kept 3 together with its child 9,
    // only 7 is reported, since 9's old parent was not kept.
    const uint64_t was = e.seen == walk_ ? e.prevParent : e.parent;
    if (was == 0 || kept(was)) changes_.removed.push_back(id);
  }
  for (uint64_t id : added_) {
    // The index is the place in the final list: a new 8 among children 4, 8, 9 gets index 1.
    const uint64_t p = entries_.at(id).parent;
    const auto& siblings = p == 0 ? roots_ : entries_.at(p).children;
    Changes::Added a{
        p,
        static_cast<size_t>(std::find(siblings.begin(), siblings.end(), id) - siblings.begin()),
        {}};
    AppendSubtree(a.node, id);
    changes_.added.push_back(std::move(a));
  }
  // Inserted in this order, each index holds among the children already placed.
  std::stable_sort(
      changes_.added.begin(), changes_.added.end(),
      [](const Changes::Added& x, const Changes::Added& y) { return x.index < y.index; });
  // Kept children whose order among themselves changed; parents in id order.
  std::set<uint64_t> parents;
  for (const Entry* e : order_)
    if (e->kept) parents.insert(e->parent);
  for (uint64_t p : parents) {
    // A parent that was not kept has its children, in their new order, in the text of an added
    // subtree.
    if (p != 0 && !kept(p)) continue;
    const auto& before = p == 0 ? prevRoots : entries_.at(p).prevChildren;
    const auto& after = p == 0 ? roots_ : entries_.at(p).children;
    std::vector<uint64_t> was, now;
    for (uint64_t c : before)
      if (kept(c) && entries_.at(c).parent == p) was.push_back(c);
    for (uint64_t c : after)
      if (kept(c)) now.push_back(c);
    // Only kept children are compared, so additions and removals alone do not count as a reorder:
    // 4,5,6 becoming 4,9,6 compares 4,6 with 4,6. When the order did change, the full new list is
    // sent.
    if (was != now) changes_.order.push_back({p, after});
  }
  // Must come after the removals, which still read the vanished entries. order_ points only at
  // entries seen in this walk, so its pointers stay good.
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.seen != walk_; });
  // Until the next walk every node is kept where it is: later changes are changes of keys.
  for (auto& [id, e] : entries_) {
    e.prevChildren.clear();
    e.kept = true;
  }
}

// Returns a reference to changes_, which the next call overwrites; a caller that needs the changes
// longer has to copy them.
const SceneTracker::Changes& SceneTracker::Update(const Scene* scene) {
  changes_ = {};
  // The null test comes first and also guards the root check below, which dereferences `scene`.
  bool structure = !scene || scene != scene_ || GameObject::StructureEpoch() != epoch_;
  // A root that gains or loses its last widget part is drawn or left out without any move of
  // the structure; roots are few, so they are checked every time.
  if (!structure) {
    size_t drawn = 0, undrawn = 0;
    for (auto& r : scene->Roots()) {
      if (r->markedForDestroy) continue;
      const bool is = IsDrawn(*r);
      // Each root must be the next one in the list it belongs to now. With roots 3 and 5 drawn
      // before, a 5 that lost its last widget finds no next undrawn entry and forces a walk.
      // Undrawn roots are compared by address only, never dereferenced.
      if (is ? drawn >= roots_.size() || roots_[drawn] != r->id
             : undrawn >= undrawnRoots_.size() || undrawnRoots_[undrawn] != r.get()) {
        structure = true;
        break;
      }
      ++(is ? drawn : undrawn);
    }
    // Catches roots missing from the end, which the loop cannot see: every root it met matched,
    // but fewer were met than recorded.
    structure = structure || drawn != roots_.size() || undrawn != undrawnRoots_.size();
  }
  scene_ = scene;
  epoch_ = GameObject::StructureEpoch();
  if (structure) {
    Walk(scene);
  } else {
    // The node pointers and the nodes found for patterns still hold here because the epoch did not
    // move, so no name is searched for.
    for (Entry* e : order_) Look(*e, false);
  }
  return changes_;
}

std::string SceneTracker::Snapshot() const {
  std::string out;
  out.reserve(snapshotSize_ + 64);
  out += "{\"roots\":[";
  bool first = true;
  for (uint64_t r : roots_) {
    if (!first) out += ',';
    first = false;
    AppendSubtree(out, r);
  }
  out += "]}";
  // The size is kept as the next call's estimate, so a scene of steady size is built with little
  // reallocation.
  snapshotSize_ = out.size();
  return out;
}

// One line of text about a node: `active` always comes first, and several values appear only when
// they differ from their default. Own and group alpha are listed apart here, while the snapshot
// multiplies them.
std::string DescribeNodeState(const GameObject& n) {
  std::string out = fmt::format("active={}", n.ActiveInHierarchy() ? 1 : 0);
  // Escapes quotes and backslashes so the end of a text can be told, and newlines so the
  // description stays on one line.
  auto quote = [](const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') q += '\\';
      if (c == '\n') {
        q += "\\n";
        continue;
      }
      q += c;
    }
    return q + "\"";
  };
  if (n.text) out += fmt::format(" text={}", quote(n.text->text));
  if (n.image) {
    out += fmt::format(" fill={:.3f}", n.image->fill);
    if (!n.image->sprite.empty()) out += " sprite=" + n.image->sprite;
    // A colour on a picture is its tint.
    if (!n.image->sprite.empty() && !n.image->color.empty()) out += " color=" + n.image->color;
  }
  if (n.slider)
    out += fmt::format(" value={} max={}", FloatText(n.slider->value, true),
                       FloatText(n.slider->max, true));
  if (n.toggle) out += fmt::format(" on={}", n.toggle->isOn ? 1 : 0);
  if (n.input) out += fmt::format(" input={}", quote(n.input->text));
  if (n.button && !n.button->interactable) out += " interactable=0";
  if (n.scroll) out += fmt::format(" scroll={:.3f}", n.scroll->position);
  if (n.alpha != 1) out += fmt::format(" alpha={:.3f}", n.alpha);
  if (n.group && n.group->alpha != 1) out += fmt::format(" groupAlpha={:.3f}", n.group->alpha);
  if (n.scale.x != 1 || n.scale.y != 1)
    out += fmt::format(" scale={:.3f},{:.3f}", n.scale.x, n.scale.y);
  if (n.position.x != 0 || n.position.y != 0)
    out += fmt::format(" pos={},{}", FloatText(n.position.x, true), FloatText(n.position.y, true));
  return out;
}

}  // namespace kinwell::engine
