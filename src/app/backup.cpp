#include "app/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/script.h"
#include "app/session.h"
#include "engine/clock.h"
#include "engine/text.h"
#include "engine/workers.h"
#include "services/durable_file.h"

namespace kinwell::app::backup {
namespace fs = std::filesystem;
using engine::HugLogRow;
using engine::PrefValue;
using nlohmann::json;

namespace {

// Serialize writes this mark and ParseDocument demands it, so changing it makes existing backups
// unreadable.
constexpr const char* kFormat = "kinwell-backup";
// Also the limit for a hug's parentId. Both limits count bytes, not characters.
constexpr size_t kMaxKeyBytes = 256;
constexpr size_t kMaxTextBytes = 1u << 20;
// Hug times: milliseconds since 0001-01-01 of the local clock; a log from before 2000 or past
// 2200 was not written by this app.
const int64_t kEarliestMs = engine::DateTime(2000, 1, 1).Ticks() / 10'000;
// An exclusive bound: the first millisecond of 2200 is already refused. Ticks are 100 ns, so
// 10,000 of them make one millisecond.
const int64_t kLatestMs = engine::DateTime(2200, 1, 1).Ticks() / 10'000;

// Relies on the order of the alternatives in PrefValue, and the names must match those ParsePref
// accepts; reordering the variant would mislabel every exported value.
const char* TypeName(const PrefValue& v) {
  switch (v.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    default:
      return "text";
  }
}

// JSON has no number for NaN or the infinities, so they travel as text, and ParsePref turns the
// same three words back under type float.
json FloatJson(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return static_cast<double>(f);  // a float widened and narrowed again is the same float
}

// Prepares text from the document for an error message: broken UTF-8 is repaired, long text is
// cut, and control characters become question marks so the message stays on one line.
std::string Shown(const std::string& s) {
  // Cut where a person sees a character end, never inside one.
  std::string out = engine::TruncateGraphemes(engine::RepairUtf8(s), 40);
  // The cast matters where char is signed: bytes of a multi-byte character would be negative there
  // and be replaced as if they were control characters.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return out;
}

// Reads exactly what DateText writes. For 2024-03-05 14:07:09.250 the length is 23, the space is
// at index 10 and the point at 19; the clock part is parsed to the second and 250 is added.
std::optional<int64_t> ParseDateText(const std::string& t) {
  if (t.size() != 23 || t[10] != ' ' || t[19] != '.') return std::nullopt;
  const auto when = ParseClock(t.substr(0, 10), t.substr(11, 8));
  const std::string ms = t.substr(20);
  // Checked before stoi, which would throw on letters and would accept a sign or leading spaces.
  if (!when || !std::all_of(ms.begin(), ms.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return when->Ticks() / 10'000 + std::stoi(ms);
}

// The checks of one document; each failure throws the line the user sees.
struct Problem {
  std::string line;
  bool tooLarge = false;  // more than a backup may be or hold, rather than a wrong one
};

// Problem does not derive from std::exception, so handlers for that type let it pass; Parse is
// where it is caught.
[[noreturn]] void Fail(std::string line) { throw Problem{std::move(line)}; }

// Refuses names outside the list, so a misspelled field is reported instead of being silently lost
// on import. The where text is a prefix that ends in a space, as in "prefs[3] ".
void OnlyFields(const json& obj, std::initializer_list<const char*> known,
                const std::string& where) {
  for (const auto& item : obj.items()) {
    const std::string& name = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; }))
      Fail(fmt::format("{}has an unknown field '{}'", where, Shown(name)));
  }
}

// The reference points into obj, so the document must outlive it. A field that is present but null
// counts as found; the caller's type check deals with it.
const json& Field(const json& obj, const char* name, const std::string& where) {
  auto it = obj.find(name);
  if (it == obj.end()) Fail(fmt::format("{}has no '{}'", where, name));
  return *it;
}

// Both bounds are inclusive. hi must not be negative, because it is converted to unsigned for the
// first comparison.
int64_t Integer(const json& obj, const char* name, const std::string& where, int64_t lo,
                int64_t hi) {
  const json& v = Field(obj, name, where);
  if (!v.is_number_integer()) Fail(fmt::format("{}'{}' is not a whole number", where, name));
  // Large unsigned values are caught before the signed read: 18446744073709551615 would convert to
  // -1 and pass as an int preference.
  const bool tooBig = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi);
  if (tooBig || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
    Fail(fmt::format("{}'{}' is out of range", where, name));
  return v.get<int64_t>();
}

// Unlike where, what names the value itself and has no trailing space.
std::string Text(const json& v, const std::string& what, size_t maxBytes) {
  if (!v.is_string()) Fail(what + " is not text");
  std::string s = v.get<std::string>();
  if (!engine::IsValidUtf8(s)) Fail(what + " is not valid UTF-8");
  if (s.size() > maxBytes) Fail(fmt::format("{} is longer than {} bytes", what, maxBytes));
  return s;
}

// Checks one preference and hands its key back through the pointer. The declared type, not the
// look of the JSON value, decides which alternative is returned.
PrefValue ParsePref(const json& entry, const std::string& where, std::string* key) {
  if (!entry.is_object()) Fail(where + "is not an object");
  OnlyFields(entry, {"key", "type", "value"}, where);
  *key = Text(Field(entry, "key", where), where + "'key'", kMaxKeyBytes);
  if (key->empty()) Fail(where + "has an empty key");
  if (std::any_of(key->begin(), key->end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    Fail(where + "has a key with a control character");
  // From here on messages also name the key, which by now is known to be usable, so the user can
  // find the entry without counting.
  const std::string at = fmt::format("{}(key '{}') ", where, Shown(*key));
  const json& type = Field(entry, "type", at);
  const json& value = Field(entry, "value", at);
  if (type == "int") {
    return static_cast<int32_t>(Integer(entry, "value", at, INT32_MIN, INT32_MAX));
  }
  if (type == "float") {
    if (value == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (value == "inf") return std::numeric_limits<float>::infinity();
    if (value == "-inf") return -std::numeric_limits<float>::infinity();
    if (!value.is_number()) Fail(at + "value is not a number");
    const double d = value.get<double>();
    // Narrowing a double beyond the float range is undefined, so it is refused first; 1e39 fails
    // here, while 3e38 still fits.
    if (std::abs(d) > std::numeric_limits<float>::max())
      Fail(at + "value is out of range for a float");
    return static_cast<float>(d);
  }
  if (type == "text") return Text(value, at + "value", kMaxTextBytes);
  Fail(at + "has an unknown type (int, float or text)");
}

// Checks one log row field by field; the first failure ends the import of the whole document, so a
// row is never partly accepted.
HugLogRow ParseHug(const json& entry, const std::string& where) {
  if (!entry.is_object()) Fail(where + "is not an object");
  OnlyFields(entry, {"id", "at", "taskId", "kind", "parentId", "relationship", "label", "avatar"},
             where);
  HugLogRow row;
  row.id = Integer(entry, "id", where, 1, std::numeric_limits<int64_t>::max());
  const json& at = Field(entry, "at", where);
  const auto when = at.is_string() ? ParseDateText(at.get<std::string>()) : std::nullopt;
  if (!when) Fail(where + "'at' is not a date (YYYY-MM-DD HH:MM:SS.mmm)");
  row.atMs = *when;
  // The text may be a well-formed date and still lie outside the years the app accepts.
  if (row.atMs < kEarliestMs || row.atMs >= kLatestMs) Fail(where + "'at' is out of range");
  row.taskId = static_cast<int32_t>(Integer(entry, "taskId", where, 0, INT32_MAX));
  const json& kind = Field(entry, "kind", where);
  if (kind != "simple" && kind != "sub") Fail(where + "'kind' is neither \"simple\" nor \"sub\"");
  row.kind = kind.get<std::string>();
  auto parent = entry.find("parentId");
  // A missing parentId and a null one mean the same; Serialize writes null for a hug that has
  // none.
  if (parent != entry.end() && !parent->is_null())
    row.parentId = Text(*parent, where + "'parentId'", kMaxKeyBytes);
  // Only sub needs a parent; a simple hug may carry one and keeps it.
  if (row.kind == "sub" && !row.parentId) Fail(where + "is a sub-task hug without 'parentId'");
  row.relationship = static_cast<int32_t>(Integer(entry, "relationship", where, 0, 1000));
  row.label = Text(Field(entry, "label", where), where + "'label'", 4096);
  row.avatar = static_cast<int32_t>(Integer(entry, "avatar", where, 0, INT32_MAX));
  return row;
}

// A version 2 hug, the list of its values, as the object of named fields version 1 wrote.
json HugFromRow(const json& row, const std::string& where) {
  constexpr size_t kColumns = std::size(kHugColumns);
  if (row.size() != kColumns)
    Fail(fmt::format("{}has {} values, not {} ({})", where, row.size(), kColumns,
                     fmt::join(kHugColumns, ", ")));
  json hug = json::object();
  for (size_t c = 0; c < kColumns; ++c)
    if (!row[c].is_null()) hug[kHugColumns[c]] = row[c];
  return hug;
}

// A backup nests three deep (the document, its lists, their entries); a file nesting much
// deeper is no backup, and is refused before its depth costs anything.
constexpr int kMaxDepth = 8;

// Reads a document as it streams by, keeping only what a backup holds: one entry at a time is
// gathered as a small object and checked as it closes, so a file never costs more than a
// small multiple of its own size, however it is shaped. A problem that makes the rest
// meaningless (not JSON, too deep, another format, more than a backup may hold) stops the
// reading at once; the others are kept to be reported in the order the document is checked
// (its fields first, then its entries), and the rest is only read through.
class BackupReader {
 public:
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit BackupReader(size_t size) : size_(size) {}

  bool null() { return Scalar(json(nullptr)); }
  bool boolean(bool v) { return Scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return Scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Scalar(json(v)); }
  bool number_float(json::number_float_t v, const string_t&) { return Scalar(json(v)); }
  bool string(string_t& v) { return Scalar(json(std::move(v))); }
  bool binary(binary_t&) { return Scalar(json()); }

  bool start_object(size_t) { return Open(json::object()); }
  bool start_array(size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& name) {
    if (depth_ == 1) {
      if (!seen_.insert(name).second)
        Fail(fmt::format("the backup repeats the field '{}'", Shown(name)));
      member_ = name;
    } else if (depth_ == 3 && !skipFrom_) {
      if (entry_.contains(name)) EntryProblem(fmt::format("repeats the field '{}'", Shown(name)));
      member_ = name;
    }
    return true;
  }

  bool parse_error(size_t at, const std::string&, const json::exception& e) {
    if (e.id == 406)
      Fail(fmt::format("the file holds a number too large to read (at byte {})", at));
    if (at >= size_) Fail("the file is cut short (it ends before the document does)");
    Fail(fmt::format("the file is not valid JSON (at byte {})", at));
  }

  Contents Finish() {
    // The fields, in the order a document is checked; then the first bad entry.
    if (head_.value("format", json()) != kFormat) Fail("this is not a Kinwell backup");
    OnlyFields(head_, {"format", "version", "app", "exportedAt", "prefs", "hugLog"}, "the backup ");
    const json& version = Field(head_, "version", "the backup ");
    if (!version.is_number_integer()) Fail("the backup's 'version' is not a whole number");
    if (version != 1 && version != kVersion)
      Fail(fmt::format("backup version {} is not supported (this kinwell reads versions 1 to {})",
                       version.dump(), kVersion));
    // Each version writes its hugs in one shape.
    const bool rows = version == kVersion;
    if (hugShapes_[rows ? 0 : 1] != SIZE_MAX)
      Fail(fmt::format("hugLog[{}] is {} (a version {} backup writes each hug as {})",
                       hugShapes_[rows ? 0 : 1], rows ? "an object" : "a list", version.dump(),
                       rows ? "a list of its values" : "an object"));
    if (auto app = head_.find("app"); app != head_.end()) Text(*app, "'app'", 200);
    const json& exported = Field(head_, "exportedAt", "the backup ");
    if (!exported.is_string() || !ParseDateText(exported.get<std::string>() + ".000"))
      Fail("the backup's 'exportedAt' is not a date (YYYY-MM-DD HH:MM:SS)");
    if (!Field(head_, "prefs", "the backup ").is_array())
      Fail("the backup's 'prefs' is not a list");
    if (!Field(head_, "hugLog", "the backup ").is_array())
      Fail("the backup's 'hugLog' is not a list");
    if (!problems_[kPrefs].empty()) Fail(problems_[kPrefs]);
    // A repeated hug id is reported where it comes, among the other problems of the log.
    std::vector<std::pair<int64_t, size_t>> ids;
    ids.reserve(out_.hugs.size());
    for (size_t i = 0; i < out_.hugs.size(); ++i) ids.emplace_back(out_.hugs[i].id, i);
    std::sort(ids.begin(), ids.end());
    size_t repeatAt = SIZE_MAX;
    for (size_t i = 1; i < ids.size(); ++i)
      if (ids[i].first == ids[i - 1].first) repeatAt = std::min(repeatAt, ids[i].second);
    if (repeatAt < problemAt_[kHugs] && repeatAt != SIZE_MAX)
      Fail(fmt::format("hugLog[{}] repeats the id {}", repeatAt, out_.hugs[repeatAt].id));
    if (!problems_[kHugs].empty()) Fail(problems_[kHugs]);
    return std::move(out_);
  }

 private:
  enum Section { kPrefs, kHugs, kOther };

  // Where the value now starting sits: 0 the document, 1 a field of it, 2 an entry of a list,
  // 3 a field of an entry.
  bool Scalar(json v) {
    if (skipFrom_) return true;
    switch (depth_) {
      case 0:
        Fail("this is not a Kinwell backup");
      case 1:
        if (member_ == "format" && v != kFormat) Fail("this is not a Kinwell backup");
        head_[member_] = std::move(v);
        return true;
      case 2:
        Entry(std::move(v));
        return true;
      default:
        if (entry_.is_array()) {
          entry_.push_back(std::move(v));
        } else {
          entry_[member_] = std::move(v);
        }
        return true;
    }
  }

  bool Open(json empty) {
    if (++depth_ > kMaxDepth)
      Fail(fmt::format("the file nests lists or objects more than {} deep", kMaxDepth));
    if (skipFrom_) return true;
    switch (depth_) {
      case 1:
        if (!empty.is_object()) Fail("this is not a Kinwell backup");
        return true;
      case 2:
        // A field of the document: only the two lists are read into; anything else is kept as
        // an empty stand-in of its kind for the checks to name.
        section_ = member_ == "prefs" ? kPrefs : member_ == "hugLog" ? kHugs : kOther;
        head_[member_] = std::move(empty);
        if (section_ == kOther || !head_[member_].is_array()) skipFrom_ = depth_;
        index_ = 0;
        return true;
      case 3:
        entry_ = std::move(empty);
        entryProblem_.reset();
        // A hug is an object (version 1) or the list of its values (version 2).
        if (!entry_.is_object() && !(section_ == kHugs && entry_.is_array())) {
          Entry(std::move(entry_));
          skipFrom_ = depth_;
        }
        return true;
      default:
        // A list or object inside an entry is the wrong type for any of its fields.
        if (entry_.is_array()) {
          entry_.push_back(std::move(empty));
        } else {
          entry_[member_] = std::move(empty);
        }
        skipFrom_ = depth_;
        return true;
    }
  }

  bool Close() {
    if (skipFrom_ == depth_) skipFrom_ = 0;
    else if (!skipFrom_ && depth_ == 3) Entry(std::move(entry_));
    --depth_;
    return true;
  }

  // One whole entry of a list: checked, and kept while the list has no problem yet.
  void Entry(json entry) {
    const size_t i = index_++;
    const size_t cap = section_ == kPrefs ? kMaxPrefs : kMaxHugs;
    if (i >= cap)
      Fail(fmt::format("the backup holds more than {} {}", cap,
                       section_ == kPrefs ? "preferences" : "hugs"),
           true);
    if (!problems_[section_].empty()) return;
    try {
      if (entryProblem_)
        Fail(fmt::format("{}[{}] {}", section_ == kPrefs ? "prefs" : "hugLog", i, *entryProblem_));
      if (section_ == kPrefs) {
        std::string key;
        PrefValue v = ParsePref(entry, fmt::format("prefs[{}] ", i), &key);
        if (!out_.prefs.emplace(key, std::move(v)).second)
          Fail(fmt::format("prefs[{}] repeats the key '{}'", i, Shown(key)));
      } else {
        const std::string where = fmt::format("hugLog[{}] ", i);
        if (entry.is_array()) {
          if (hugShapes_[1] == SIZE_MAX) hugShapes_[1] = i;
          out_.hugs.push_back(ParseHug(HugFromRow(entry, where), where));
        } else {
          if (entry.is_object() && hugShapes_[0] == SIZE_MAX) hugShapes_[0] = i;
          out_.hugs.push_back(ParseHug(entry, where));
        }
      }
    } catch (const Problem& p) {
      problems_[section_] = p.line;
      problemAt_[section_] = i;
      // Nothing more of this list is needed: what was kept goes.
      if (section_ == kPrefs) out_.prefs.clear();
    }
  }

  void EntryProblem(std::string line) {
    if (!entryProblem_) entryProblem_ = std::move(line);
  }

  [[noreturn]] void Fail(std::string line, bool tooLarge = false) {
    throw Problem{std::move(line), tooLarge};
  }

  size_t size_;
  int depth_ = 0;
  int skipFrom_ = 0;  // the depth of a container read through without keeping it
  Section section_ = kOther;
  size_t index_ = 0;
  std::string member_;
  std::set<std::string> seen_;
  json head_ = json::object();
  json entry_;
  std::optional<std::string> entryProblem_;
  std::string problems_[2];
  size_t problemAt_[2] = {SIZE_MAX, SIZE_MAX};
  size_t hugShapes_[2] = {SIZE_MAX, SIZE_MAX};  // the first hug written as an object, as a list
  Contents out_;
};

Contents ParseDocument(std::string_view text) {
  if (text.size() > kMaxBytes) throw Problem{"the file is larger than 128 MB", true};
  BackupReader reader(text.size());
  json::sax_parse(text, &reader);
  Contents out = reader.Finish();
  if (auto meaning = CheckMeaning(out); !meaning) throw Problem{meaning.error()};
  return out;
}

engine::Result<std::string> ReadAll(const std::string& file) {
  std::istream* in = &std::cin;
  std::ifstream f;
  if (file != "-") {
    f.open(file, std::ios::binary);
    if (!f) return engine::Fail("cannot read " + file);
    in = &f;
  }
  // One byte past the cap is enough to refuse it without reading a huge file whole.
  std::string out(kMaxBytes + 1, '\0');
  in->read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in->gcount()));
  if (in->bad()) return engine::Fail("cannot read " + file);
  return out;
}

std::string NowText() { return engine::RealClock().Now().ToLogString(); }

}  // namespace

Contents Collect(engine::PrefStore& store) { return {store.Sorted(), store.AllHugs()}; }

namespace {

void AppendInt(std::string& out, int64_t v) {
  const fmt::format_int text(v);
  out.append(text.data(), text.size());
}

// Digits of `v` in `width` places, written by hand: an export writes millions of them.
void AppendDigits(std::string& out, int v, int width) {
  char buf[8];
  for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = static_cast<char>('0' + v % 10);
  out.append(buf, static_cast<size_t>(width));
}

// "YYYY-MM-DD HH:MM:SS.mmm" local time as a JSON string: readable, and exact to the
// millisecond the log keeps. Hugs come in time order, so a day's date is worked out once.
void AppendDateJson(std::string& out, int64_t atMs) {
  static thread_local int64_t lastDay = -1;
  static thread_local char date[10];
  const int64_t day = atMs / 86'400'000;
  if (day != lastDay) {
    std::string d;
    const engine::DateTime when(day * 86'400'000 * 10'000);
    AppendDigits(d, when.Year(), 4);
    d += '-';
    AppendDigits(d, when.Month(), 2);
    d += '-';
    AppendDigits(d, when.Day(), 2);
    std::copy(d.begin(), d.end(), date);
    lastDay = day;
  }
  const int64_t inDay = atMs % 86'400'000;
  out += '"';
  out.append(date, sizeof date);
  out += ' ';
  AppendDigits(out, static_cast<int>(inDay / 3'600'000), 2);
  out += ':';
  AppendDigits(out, static_cast<int>(inDay / 60'000 % 60), 2);
  out += ':';
  AppendDigits(out, static_cast<int>(inDay / 1000 % 60), 2);
  out += '.';
  AppendDigits(out, static_cast<int>(inDay % 1000), 3);
  out += '"';
}

// A JSON string of valid UTF-8 (anything else is repaired first, as the store repairs it).
void AppendJsonText(std::string& out, std::string_view text) {
  if (!engine::IsValidUtf8(text)) {
    const std::string repaired = engine::RepairUtf8(std::string(text));
    AppendJsonText(out, repaired);
    return;
  }
  out += '"';
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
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
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

}  // namespace

std::string Serialize(const Contents& contents, const std::string& exportedAt) {
  // Written out directly, one entry a line: building the document as a tree first took most
  // of an export's time and several times its size in memory.
  std::string out;
  out.reserve(64 * contents.prefs.size() + 72 * contents.hugs.size() + 256);
  out += "{\n \"format\": ";
  AppendJsonText(out, kFormat);
  fmt::format_to(std::back_inserter(out), ",\n \"version\": {},\n \"app\": ", kVersion);
  AppendJsonText(out, std::string("kinwell ") + KINWELL_VERSION);
  out += ",\n \"exportedAt\": ";
  AppendJsonText(out, exportedAt);
  out += ",\n \"prefs\": [";
  const char* sep = "\n  ";
  for (const auto& [key, value] : contents.prefs) {
    out += sep;
    sep = ",\n  ";
    out += "{\"key\": ";
    AppendJsonText(out, key);
    out += ", \"type\": \"";
    out += TypeName(value);
    out += "\", \"value\": ";
    if (auto* i = std::get_if<int32_t>(&value)) {
      AppendInt(out, *i);
    } else if (auto* f = std::get_if<float>(&value)) {
      out += FloatJson(*f).dump();
    } else {
      AppendJsonText(out, std::get<std::string>(value));
    }
    out += '}';
  }
  out += contents.prefs.empty() ? "],\n \"hugLog\": [" : "\n ],\n \"hugLog\": [";
  sep = "\n  ";
  for (const auto& h : contents.hugs) {
    out += sep;
    sep = ",\n  ";
    out += '[';
    AppendInt(out, h.id);
    out += ", ";
    AppendDateJson(out, h.atMs);
    out += ", ";
    AppendInt(out, h.taskId);
    out += ", ";
    AppendJsonText(out, h.kind);
    out += ", ";
    if (h.parentId) {
      AppendJsonText(out, *h.parentId);
    } else {
      out += "null";
    }
    out += ", ";
    AppendInt(out, h.relationship);
    out += ", ";
    AppendJsonText(out, h.label);
    out += ", ";
    AppendInt(out, h.avatar);
    out += ']';
  }
  out += contents.hugs.empty() ? "]\n}\n" : "\n ]\n}\n";
  return out;
}

engine::Result<Contents> Parse(std::string_view text) {
  // One document is read at a time: uploads that come together cost what one does.
  static std::mutex reading;
  std::lock_guard lock(reading);
  try {
    return ParseDocument(text);
  } catch (const Problem& p) {
    return engine::Fail(p.line, p.tooLarge ? kTooLarge : 0);
  }
}

namespace {

// "ok", or what SQLite's quick check found, on one line.
std::string QuickCheck(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &s, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::string out;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string line = t ? t : "";
    if (line.rfind("***", 0) == 0) continue;
    out += (out.empty() ? "" : "; ") + line;
  }
  if (rc != SQLITE_DONE) out += (out.empty() ? "" : "; ") + std::string(sqlite3_errmsg(db));
  sqlite3_finalize(s);
  return out;
}

// A copy is never written again, so it is read as immutable: no lock, and no -wal or -shm
// left beside it by the read.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(path).string()) {
    if (c == '?' || c == '#' || c == '%' || c < 0x20) {
      uri += fmt::format("%{:02X}", c);
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

std::string CheckCopyFile(const std::string& path) {
  const std::string uri = ImmutableUri(path);
  sqlite3* db = nullptr;
  std::string verdict;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK) {
    verdict = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    verdict = QuickCheck(db);
  }
  sqlite3_close(db);
  return verdict;
}

std::mutex& RestoreMutex() {
  static std::mutex mu;
  return mu;
}

constexpr const char* kKeptKinds[] = {".before-import-", ".before-restore-"};

// The time and sequence number of a safety copy's name, or nothing for any other file.
std::optional<std::pair<std::string, int>> KeptStamp(const std::string& storeName,
                                                     const std::string& name) {
  for (const char* kind : kKeptKinds) {
    const std::string prefix = storeName + kind;
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    if (rest.size() < 15 || rest[8] != '-') return std::nullopt;
    const std::string stamp = rest.substr(0, 15);
    if (!std::all_of(stamp.begin(), stamp.end(),
                     [](char c) { return c == '-' || std::isdigit(c); }))
      return std::nullopt;
    if (rest.size() == 15) return std::make_pair(stamp, 1);
    const std::string seq = rest.substr(15);
    if (seq.size() < 2 || seq[0] != '-' || seq.size() > 6 ||
        !std::all_of(seq.begin() + 1, seq.end(), [](char c) { return std::isdigit(c); }))
      return std::nullopt;
    return std::make_pair(stamp, std::stoi(seq.substr(1)));
  }
  return std::nullopt;
}

void RemoveStoreFiles(const fs::path& p) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p.string() + suffix, ec);
}

}  // namespace

namespace {

// CopyStore, with the source opened as `openName` (a plain path or a URI with `flags`).
engine::Result<> CopyFrom(const std::string& from, const std::string& openName, int flags,
                          const std::string& to, bool check) {
  const std::string tmp = to + ".tmp";
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  auto fail = [&](const std::string& what, sqlite3* db, int kind = 0) {
    // A failure of kDamaged says what was found; the others, what SQLite said.
    auto failure =
        engine::Fail(kind ? what : what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"), kind);
    sqlite3_close(src);
    sqlite3_close(dst);
    std::error_code ec;
    fs::remove(tmp, ec);
    fs::remove(tmp + "-journal", ec);
    return failure;
  };
  if (sqlite3_open_v2(openName.c_str(), &src, SQLITE_OPEN_READONLY | flags, nullptr) != SQLITE_OK)
    return fail("cannot open " + from, src);
  std::error_code ec;
  fs::remove(tmp, ec);
  if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return fail("cannot create " + tmp, dst);
  sqlite3_busy_timeout(src, 2000);
  // The copy's own journal commit syncs it (synchronous FULL is the default without WAL).
  sqlite3_exec(dst, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (!b) return fail("cannot copy " + from, dst);
  int rc;
  // Steps of a few hundred pages: another connection's commit between them restarts the copy
  // from a fresh picture instead of waiting for the whole file.
  while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY ||
         rc == SQLITE_LOCKED) {
    if (rc != SQLITE_OK) sqlite3_sleep(5);  // another connection holds it: wait, do not spin
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) return fail("cannot copy " + from, dst);
  // The copy is one file: read-only opens of a WAL file would leave a -wal and -shm beside it.
  if (sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("cannot finish " + tmp, dst);
  if (check) {
    // The pages came over as they were, so a damaged store gives a damaged copy: it must not
    // become one of the copies, nor push a good one out.
    const std::string verdict = QuickCheck(dst);
    if (verdict != "ok") return fail(verdict, nullptr, kDamaged);
  }
  if (sqlite3_close(dst) != SQLITE_OK) return fail("cannot finish " + tmp, dst);
  dst = nullptr;
  sqlite3_close(src);
  src = nullptr;
  fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::rename(tmp, to, ec);
  if (ec) return fail("cannot rename " + tmp + ": " + ec.message(), nullptr);
  services::SyncDirectory(fs::path(to).parent_path().string());
  return {};
}

}  // namespace

engine::Result<> CopyStore(const std::string& from, const std::string& to, bool check) {
  return CopyFrom(from, from, 0, to, check);
}

std::string KeptStoreName(const std::string& storePath, const engine::DateTime& when,
                          const char* kind) {
  const std::string base =
      storePath + fmt::format(".before-{}-{:04}{:02}{:02}-{:02}{:02}{:02}", kind, when.Year(),
                              when.Month(), when.Day(), when.Hour(), when.Minute(), when.Second());
  // Two restores in one second each keep their own copy.
  std::string name = base;
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
    name = fmt::format("{}-{}", base, n);
  return name;
}

int PruneKeptStores(const std::string& storePath, const engine::DateTime& now, size_t keepLast,
                    int keepDays) {
  const fs::path dir = fs::path(storePath).parent_path();
  const std::string storeName = fs::path(storePath).filename().string();
  std::vector<std::pair<std::pair<std::string, int>, fs::path>> kept;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
    if (auto stamp = KeptStamp(storeName, entry.path().filename().string()))
      kept.emplace_back(*stamp, entry.path());
  }
  std::sort(kept.begin(), kept.end());
  const engine::DateTime young = now - engine::TimeSpan::FromDays(keepDays);
  const std::string youngStamp =
      fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", young.Year(), young.Month(), young.Day(),
                  young.Hour(), young.Minute(), young.Second());
  int removed = 0;
  for (size_t i = 0; i + keepLast < kept.size(); ++i) {
    if (kept[i].first.first >= youngStamp) continue;
    RemoveStoreFiles(kept[i].second);
    ++removed;
  }
  return removed;
}

engine::Result<> Restore(engine::PrefStore& store, Contents contents, const std::string& storePath,
                         const std::string& keepAs) {
  std::lock_guard lock(RestoreMutex());
  if (fs::exists(storePath))
    if (auto copied = CopyStore(storePath, keepAs); !copied)
      return engine::SaveFailed(engine::SaveError::IoError,
                                "cannot keep a copy of the old store: " + copied.error());
  return store.ReplaceAll(std::move(contents.prefs), contents.hugs);
}

namespace {

// Whether `file` is in `dir` or below it, once links and ".." are resolved: a backup written
// there could replace the store itself, or a file the app keeps beside it.
bool InsideDir(const fs::path& file, const fs::path& dir) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec);
  const fs::path d = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *di) return false;
  }
  return true;
}

// A rescue from a directory that cannot be written (a read-only mount, a failing disk): the
// store and its log are copied byte for byte into a folder of our own and read there, so
// nothing is created or replayed where they lie. No app can write there, but one that holds
// the lock from before is still running on it.
class ReadOnlySnapshot {
 public:
  explicit ReadOnlySnapshot(const std::string& dataDir) {
    const std::string lockPath = (fs::path(dataDir) / "kinwell.lock").string();
    if (const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
      if (held)
        throw std::runtime_error(fmt::format("the data directory {} is in use by another kinwell",
                                             fs::absolute(dataDir).string()));
    }
    std::string tmpl = (fs::temp_directory_path() / "kinwell-export-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      throw std::runtime_error(
          fmt::format("cannot make a folder to read the store in: {}", std::strerror(errno)));
    dir_ = tmpl;
    const std::string store = StoreFileIn(dataDir);
    for (const char* part : {"", "-wal"}) {
      std::error_code ec;
      const fs::path from = store + part;
      if (!fs::exists(from, ec)) continue;
      fs::copy_file(from, fs::path(dir_) / (from.filename()), ec);
      if (ec)
        throw std::runtime_error(fmt::format("cannot read {}: {}", from.string(), ec.message()));
    }
  }
  ~ReadOnlySnapshot() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  ReadOnlySnapshot(const ReadOnlySnapshot&) = delete;
  ReadOnlySnapshot& operator=(const ReadOnlySnapshot&) = delete;
  std::string Store() const { return StoreFileIn(dir_); }

 private:
  std::string dir_;
};

}  // namespace

engine::Result<CopySummary> CheckCopy(const std::string& copy, const std::string& work) {
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) return engine::Fail("there is no file " + copy);
  if (std::ifstream in(copy, std::ios::binary); in.peek() == '{')
    return engine::Fail("this is a backup file, not a copy of the store: kinwell import reads it");
  // A copy with a log of its own (a store set aside with its -wal) is read with it; any
  // other is read as immutable, so nothing is left beside it.
  const bool ownLog = fs::exists(copy + "-wal", ec);
  if (auto copied = CopyFrom(copy, ownLog ? copy : ImmutableUri(copy), ownLog ? 0 : SQLITE_OPEN_URI,
                             work, true);
      !copied) {
    if (copied.failure().kind == kDamaged)
      return engine::Fail("the copy is damaged: " + copied.error(), kDamaged);
    return copied.failure();
  }
  try {
    // Opening it as the app does checks its tables and every value (and brings an older
    // schema up to date) before it takes the store's place.
    auto store = engine::OpenSqlitePrefStore(work);
    CopySummary summary{store->Sorted().size(), store->AllHugs().size()};
    return summary;
  } catch (const engine::PrefsOpenError& e) {
    RemoveStoreFiles(work);
    const std::string what = e.what();
    const std::string prefix = "cannot open preference store " + work + ": ";
    return engine::Fail(what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what);
  }
}

engine::Result<bool> SwapInStore(const std::string& checked, const std::string& storePath,
                                 const std::string& keepAs) {
  std::error_code ec;
  // The old store, its log and its index go aside together, as links first: until the new
  // file is in place the old ones still stand where they were.
  const bool hadStore = fs::exists(storePath, ec);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = storePath + suffix;
    // A log without its store holds nothing that can be opened; it is only removed below.
    if (!hadStore || !fs::exists(from, ec)) continue;
    fs::create_hard_link(from, keepAs + suffix, ec);
    if (ec) fs::copy_file(from, keepAs + suffix, ec);
    if (ec) {
      RemoveStoreFiles(keepAs);
      return engine::Fail(
          fmt::format("cannot set the old store aside as {}: {}", keepAs + suffix, ec.message()));
    }
  }
  const std::string dir = fs::path(storePath).parent_path().string();
  services::SyncDirectory(dir.empty() ? "." : dir);
  // A log left beside the new file would be replayed onto it: it goes before the file comes.
  // A crash between the two leaves the old file without its last commits in place, and the
  // whole of it aside.
  fs::remove(storePath + "-wal", ec);
  if (ec) return engine::Fail("cannot remove the old store's log: " + ec.message());
  fs::remove(storePath + "-shm", ec);
  fs::rename(checked, storePath, ec);
  if (ec) return engine::Fail("cannot put the copy in place: " + ec.message());
  services::SyncDirectory(dir.empty() ? "." : dir);
  return hadStore;
}

engine::Result<RestoredCopy> RestoreCopy(const std::string& copy, const std::string& storePath,
                                         const engine::DateTime& when) {
  std::lock_guard lock(RestoreMutex());
  std::error_code ec;
  if (fs::exists(storePath, ec) && fs::equivalent(copy, storePath, ec))
    return engine::Fail("that is the store itself, not a copy of it");
  const std::string work = storePath + ".restoring";
  auto summary = CheckCopy(copy, work);
  if (!summary) return summary.failure();
  const std::string keepAs = KeptStoreName(storePath, when, "restore");
  auto keptOld = SwapInStore(work, storePath, keepAs);
  if (!keptOld) {
    RemoveStoreFiles(work);
    return keptOld.failure();
  }
  PruneKeptStores(storePath, when);
  return RestoredCopy{*summary, *keptOld ? keepAs : std::string()};
}

int ExportCommand(const std::string& dataDirIn, const std::string& file) {
  const std::string dataDir = dataDirIn.empty() ? DefaultDataDir() : dataDirIn;
  try {
    if (!fs::exists(StoreFileIn(dataDir))) {
      fmt::print(stderr, "kinwell: there is nothing to export: no store in {}\n", dataDir);
      return 1;
    }
    if (file != "-" && InsideDir(file, dataDir)) {
      fmt::print(stderr,
                 "kinwell: cannot export to {}: it is inside the data directory {}; choose a "
                 "file elsewhere\n",
                 file, dataDir);
      return 1;
    }
    Contents contents;
    if (::access(dataDir.c_str(), W_OK) == 0) {
      DataDirLock lock(dataDir);
      contents = Collect(*engine::OpenSqlitePrefStore(StoreFileIn(dataDir)));
    } else {
      const ReadOnlySnapshot snapshot(dataDir);
      contents = Collect(*engine::OpenSqlitePrefStore(snapshot.Store()));
    }
    const std::string doc = Serialize(contents, NowText());
    if (file == "-") {
      std::cout << doc << std::flush;
    } else {
      // Only the user reads their backup.
      if (auto written = services::WriteFileDurably(file, doc, 0600); !written) {
        fmt::print(stderr, "kinwell: cannot write {}: {}\n", file, written.error());
        return 1;
      }
      fmt::print(stderr, "Exported {} preferences and {} hugs to {}.\n", contents.prefs.size(),
                 contents.hugs.size(), file);
    }
    return 0;
  } catch (const std::exception& e) {
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return 1;
  }
}

int ImportCommand(const std::string& dataDirIn, const std::string& file) {
  const std::string dataDir = dataDirIn.empty() ? DefaultDataDir() : dataDirIn;
  const std::string name = file == "-" ? "standard input" : file;
  auto text = ReadAll(file);
  if (!text) {
    fmt::print(stderr, "kinwell: {}\n", text.error());
    return 1;
  }
  engine::Result<Contents> contents = engine::Fail("");
  try {
    contents = Parse(*text);
  } catch (const std::exception& e) {  // out of memory, say: still one line
    contents = engine::Fail(e.what());
  }
  if (!contents) {
    fmt::print(stderr, "kinwell: cannot import {}: {}\n", name, contents.error());
    return 1;
  }
  try {
    if (const std::string warning = ProtectDataDir(dataDir); !warning.empty())
      fmt::print(stderr, "kinwell: {}\n", warning);
    DataDirLock lock(dataDir);
    const std::string path = StoreFileIn(dataDir);
    const bool had = fs::exists(path);
    auto store = engine::OpenSqlitePrefStore(path);
    const size_t prefs = contents->prefs.size(), hugs = contents->hugs.size();
    const std::string kept = KeptStoreName(path, engine::RealClock().Now());
    const auto r = Restore(*store, std::move(*contents), had ? path : std::string(), kept);
    if (!r.ok()) {
      fmt::print(stderr, "kinwell: cannot import {}: {}; nothing was changed\n", name, r.error());
      return 1;
    }
    fmt::print(stderr, "Imported {} preferences and {} hugs from {}.{}\n", prefs, hugs, name,
               had ? " The old store is kept as " + kept + "." : std::string());
    PruneKeptStores(path, engine::RealClock().Now());
    return 0;
  } catch (const std::exception& e) {
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return 1;
  }
}

int RestoreCommand(const std::string& dataDirIn, const std::string& copy) {
  const std::string dataDir = dataDirIn.empty() ? DefaultDataDir() : dataDirIn;
  try {
    if (const std::string warning = ProtectDataDir(dataDir); !warning.empty())
      fmt::print(stderr, "kinwell: {}\n", warning);
    DataDirLock lock(dataDir);
    const std::string path = StoreFileIn(dataDir);
    const auto restored = RestoreCopy(copy, path, engine::RealClock().Now());
    if (!restored) {
      fmt::print(stderr, "kinwell: cannot restore {}: {}; nothing was changed\n", copy,
                 restored.error());
      return 1;
    }
    const std::string& kept = restored->kept;
    const CopySummary& summary = restored->summary;
    // The store in place is opened as the next start will open it.
    engine::OpenSqlitePrefStore(path);
    fmt::print(stderr, "Restored {} preferences and {} hugs from {}.{}\n", summary.prefs,
               summary.hugs, copy,
               kept.empty() ? std::string() : " The store as it was is kept as " + kept + ".");
    return 0;
  } catch (const std::exception& e) {
    fmt::print(stderr, "kinwell: {}\n", e.what());
    return 1;
  }
}

struct DailyBackups::Job {
  std::atomic<bool> running{false};
  std::mutex mu;
  std::string notice;  // for the person, taken by the frame
};

std::string DailyBackups::TakeNotice() {
  std::lock_guard lock(job_->mu);
  return std::exchange(job_->notice, {});
}

std::string DailyBackups::LatestGoodCopy(const std::string& dir) {
  // Newest by when it was made, then by name: a copy named after a day in the future (the
  // clock stood there) is not newer for its name.
  std::vector<std::pair<fs::file_time_type, fs::path>> copies;
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(dir, e)) {
    const std::string n = entry.path().filename().string();
    if (n.rfind("prefs-", 0) == 0 && entry.path().extension() == ".sqlite3")
      copies.emplace_back(fs::last_write_time(entry.path(), e), entry.path());
  }
  std::sort(copies.rbegin(), copies.rend());
  for (const auto& c : copies)
    if (CheckCopyFile(c.second.string()) == "ok") return c.second.string();
  return "";
}

DailyBackups::DailyBackups(std::string storePath, std::string dir, int keep, engine::Logger* log)
    : storePath_(std::move(storePath)),
      dir_(std::move(dir)),
      keep_(keep),
      log_(log),
      job_(std::make_shared<Job>()) {}

// Waits so that no copy is still running, and still using the logger, once the object is gone.
DailyBackups::~DailyBackups() { Wait(); }

void DailyBackups::Wait() {
  while (job_->running.load()) engine::WaitForWorkers();
}

void DailyBackups::Tick(const engine::DateTime& now) {
  const int64_t day = now.Ticks() / engine::TimeSpan::kTicksPerDay;
  if (dir_.empty() || day == lastDay_ || job_->running.load()) return;
  lastDay_ = day;
  const fs::path target = fs::path(dir_) / FileName(now.ToLogString().substr(0, 10));
  std::error_code ec;
  if (fs::exists(target, ec)) return;
  job_->running = true;
  engine::RunOnWorker(
      [job = job_, from = storePath_, dir = dir_, target, keep = keep_, log = log_] {
        std::error_code e;
        fs::create_directories(dir, e);
        if (auto copied = CopyStore(from, target.string(), true); !copied) {
          const std::string& error = copied.error();
          std::string line = "daily backup failed: " + error;
          if (copied.failure().kind == kDamaged) {
            // No copy is made and none is removed: the good ones are all that is left.
            const std::string good = LatestGoodCopy(dir);
            line = fmt::format(
                "The store {} is damaged ({}); no daily copy was made and none was removed. {}",
                from, error,
                good.empty() ? "There is no good copy in " + dir + "."
                             : fmt::format("The latest good copy is {}: stop the app and run "
                                           "`kinwell restore {}`.",
                                           good, good));
            std::lock_guard lock(job->mu);
            job->notice = line;
          }
          // The logger is shared with the frame; it takes its own lock.
          if (log) log->Error(line);
        } else {
          std::vector<fs::path> copies;
          // A copy dated after today was made while the clock stood in the future: it is
          // kept, but never counted, so it cannot push out a real day's copy.
          const std::string today = target.filename().string();
          for (const auto& entry : fs::directory_iterator(dir, e)) {
            const std::string n = entry.path().filename().string();
            if (n.rfind("prefs-", 0) == 0 && entry.path().extension() == ".sqlite3" && n <= today)
              copies.push_back(entry.path());
          }
          // Names sort by date.
          std::sort(copies.begin(), copies.end());
          for (size_t i = 0; i + static_cast<size_t>(keep) < copies.size(); ++i)
            fs::remove(copies[i], e);
        }
        job->running = false;
      });
}

}  // namespace kinwell::app::backup
