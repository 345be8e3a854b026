#include "engine/snapshot.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/text.h"

namespace kinwell::engine {
namespace {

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
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += static_cast<char>(c);
    }
  }
  out += '"';
}

void Num(std::string& out, float v) {
  char buf[32];
  std::to_chars_result r;
  if (v == static_cast<float>(static_cast<int>(v)) && v > -1e9f && v < 1e9f)
    r = std::to_chars(buf, buf + sizeof buf, static_cast<int>(v));
  else if (std::isfinite(v))
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5);
  else
    r = std::to_chars(buf, buf + sizeof buf, 0);
  out.append(buf, r.ptr);
}

void Key(std::string& out, const char* k) {
  out += ",\"";
  out += k;
  out += "\":";
}

bool HasLook(const GameObject& n) {
  return n.rect || !n.cssClass.empty() || n.text || n.image || n.button || n.slider ||
         n.toggle || n.input || n.scroll || n.layoutGroup || n.group || n.drag;
}

bool AnyLook(const GameObject& n) {
  if (HasLook(n)) return true;
  for (auto& c : n.children)
    if (AnyLook(*c)) return true;
  return false;
}

const GameObject* Nearest(const GameObject& from, const std::string& name) {
  for (const GameObject* a = &from; a; a = a->parent) {
    if (a->name == name) return a;
    if (const GameObject* f = a->Find(name)) return f;
  }
  return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::set<std::string>& AccessRoles() {
  static const std::set<std::string> roles = {"dialog", "screen", "backdrop", "close",
                                              "stepper", "progress", "decorative"};
  return roles;
}

bool AccessNames(const std::string& pattern, std::vector<std::string>* names) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '}') return false;
    if (pattern[i] != '{') continue;
    const size_t end = pattern.find('}', i);
    if (end == std::string::npos || end == i + 1) return false;
    const std::string name = pattern.substr(i + 1, end - i - 1);
    if (name.find('{') != std::string::npos) return false;
    if (names) names->push_back(name);
    i = end;
  }
  return true;
}

std::string AccessText(const GameObject& node, const std::string& pattern) {
  std::string raw;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
    if (end == std::string::npos) { raw += pattern[i]; continue; }
    const GameObject* src = Nearest(node, pattern.substr(i + 1, end - i - 1));
    if (src && src->text && src->ActiveInHierarchy()) raw += src->text->text;
    i = end;
  }
  // Parts between commas with one space between words; a part left empty by a hidden node
  // is dropped with its comma, and a count like "3/5" reads "3 of 5".
  std::string out, part;
  auto flush = [&] {
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.empty()) return;
    if (!out.empty()) out += ", ";
    out += part;
    part.clear();
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ',') { flush(); continue; }
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!part.empty() && part.back() != ' ') part += ' ';
      continue;
    }
    if (c == '/' && i > 0 && IsDigit(raw[i - 1]) && i + 1 < raw.size() && IsDigit(raw[i + 1])) {
      part += " of ";
      continue;
    }
    part += c;
  }
  flush();
  return out;
}

bool IsDrawn(const GameObject& node) { return node.active && AnyLook(node); }

void AppendNodeJson(std::string& out, const GameObject& n) {
  out += "{\"id\":";
  char idBuf[24];
  out.append(idBuf, std::to_chars(idBuf, idBuf + sizeof idBuf, n.id).ptr);
  Key(out, "name");
  Escaped(out, n.name);
  if (!n.cssClass.empty()) { Key(out, "cls"); Escaped(out, n.cssClass); }
  if (!n.role.empty()) { Key(out, "role"); Escaped(out, n.role); }
  if (!n.label.empty()) { Key(out, "label"); Escaped(out, AccessText(n, n.label)); }
  if (!n.valueText.empty()) { Key(out, "valueText"); Escaped(out, AccessText(n, n.valueText)); }
  if (n.rect) {
    Key(out, "rect");
    out += '[';
    for (float v : {n.rect->anchorMin.x, n.rect->anchorMin.y, n.rect->anchorMax.x, n.rect->anchorMax.y,
                    n.rect->offsetMin.x, n.rect->offsetMin.y, n.rect->offsetMax.x, n.rect->offsetMax.y}) {
      Num(out, v);
      out += ',';
    }
    out.back() = ']';
  }
  if (n.position.x != 0 || n.position.y != 0) {
    Key(out, "pos"); out += '['; Num(out, n.position.x); out += ','; Num(out, n.position.y); out += ']';
  }
  if (n.scale.x != 1 || n.scale.y != 1) {
    Key(out, "scale"); out += '['; Num(out, n.scale.x); out += ','; Num(out, n.scale.y); out += ']';
  }
  float alpha = n.alpha * (n.group ? n.group->alpha : 1.f);
  if (alpha != 1) { Key(out, "alpha"); Num(out, alpha); }
  if (n.text) {
    Key(out, "text"); Escaped(out, n.text->text);
    Key(out, "fontSize"); Num(out, n.text->fontSize);
  }
  if (n.image) {
    if (!n.image->sprite.empty()) { Key(out, "sprite"); Escaped(out, n.image->sprite); }
    if (n.image->fill != 1) { Key(out, "fill"); Num(out, n.image->fill); }
    if (!n.image->color.empty()) { Key(out, "color"); Escaped(out, n.image->color); }
    if (n.image->sprite.empty() && n.image->color.empty()) { Key(out, "image"); out += "1"; }
  }
  if (n.button) { Key(out, "button"); out += n.button->interactable && !n.button->onClick.empty() ? "1" : "0"; }
  if (n.slider) {
    Key(out, "slider"); out += '['; Num(out, n.slider->min); out += ','; Num(out, n.slider->max);
    out += ','; Num(out, n.slider->value); out += ','; out += n.slider->wholeNumbers ? "1" : "0"; out += ']';
  }
  if (n.toggle) { Key(out, "toggle"); out += n.toggle->isOn ? "1" : "0"; }
  if (n.input) {
    Key(out, "input"); Escaped(out, n.input->text);
    if (!n.input->placeholder.empty()) { Key(out, "placeholder"); Escaped(out, n.input->placeholder); }
    if (n.input->characterLimit > 0) { Key(out, "maxLength"); out += std::to_string(n.input->characterLimit); }
  }
  if (n.scroll) {
    Key(out, "scroll"); out += '['; out += n.scroll->horizontal ? "1" : "0"; out += ',';
    Num(out, n.scroll->position); out += ']';
  }
  if (n.layoutGroup) {
    Key(out, "layout"); out += '['; Num(out, n.layoutGroup->spacing);
    for (float v : n.layoutGroup->insets) { out += ','; Num(out, v); }
    out += ']';
  }
  if (n.drag) { Key(out, "drag"); out += "1"; }
  bool first = true;
  for (auto& c : n.children) {
    if (!c->active || c->markedForDestroy) continue;
    if (first) { Key(out, "children"); out += '['; first = false; }
    else out += ',';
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

std::string DescribeNodeState(const GameObject& n) {
  std::string out = fmt::format("active={}", n.ActiveInHierarchy() ? 1 : 0);
  auto quote = [](const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') q += '\\';
      if (c == '\n') { q += "\\n"; continue; }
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
  if (n.scale.x != 1 || n.scale.y != 1) out += fmt::format(" scale={:.3f},{:.3f}", n.scale.x, n.scale.y);
  if (n.position.x != 0 || n.position.y != 0)
    out += fmt::format(" pos={},{}", FloatText(n.position.x, true), FloatText(n.position.y, true));
  return out;
}

}  // namespace kinwell::engine
