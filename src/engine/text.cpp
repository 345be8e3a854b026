#include "engine/text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"

namespace kinwell::engine {
namespace {

// Length of the well-formed sequence at `i`, or 0 with `*bad` set to how many bytes make
// its longest valid start (at least 1), which one U+FFFD replaces.
size_t SequenceAt(std::string_view s, size_t i, size_t* bad) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    *bad = 1;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      *bad = k;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      *bad = k;
      return 0;
    }
  }
  return need + 1;
}

// A character break iterator per thread: making one loads ICU's rules.
icu::BreakIterator* Breaker() {
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(b) : nullptr;
  }();
  return it.get();
}

// Calls `onBreak(byteOffset)` for every cluster boundary after the start; stops when it
// returns false. Without ICU's data every code point counts as one.
template <class OnBreak>
void ForEachBoundary(const std::string& valid, OnBreak onBreak) {
  icu::BreakIterator* it = Breaker();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut =
      it ? utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status)
         : nullptr;
  if (!ut || U_FAILURE(status)) {
    if (ut) utext_close(ut);
    for (size_t i = 0; i < valid.size();) {
      int32_t at = static_cast<int32_t>(i);
      UChar32 c;
      U8_NEXT(valid.data(), at, static_cast<int32_t>(valid.size()), c);
      (void)c;
      i = static_cast<size_t>(at);
      if (!onBreak(i)) return;
    }
    return;
  }
  it->setText(ut, status);
  it->first();
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
    if (!onBreak(static_cast<size_t>(b))) break;
  // The iterator keeps a pointer to the text; point it at nothing before the text goes.
  it->setText(icu::UnicodeString());
  utext_close(ut);
}

bool IsSpaceAt(const std::string& s, int32_t start, int32_t* end) {
  int32_t at = start;
  UChar32 c;
  U8_NEXT(s.data(), at, static_cast<int32_t>(s.size()), c);
  *end = at;
  return c >= 0 && (u_isUWhiteSpace(c) || c == 0xFEFF || c == 0x200B);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t bad = 0;
    const size_t n = SequenceAt(text, i, &bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t bad = 0;
    const size_t n = SequenceAt(text, i, &bad);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.append(kReplacementChar);
      i += bad;
    }
  }
  return out;
}

std::string CleanText(std::string_view text, std::string_view source) {
  if (IsValidUtf8(text)) return std::string(text);
  if (auto* rt = Runtime::TryCurrent(); rt && rt->log)
    rt->log->Warning(std::string("text from ") + std::string(source) +
                     " was not valid UTF-8; its broken bytes were replaced");
  return RepairUtf8(text);
}

size_t GraphemeCount(std::string_view text) {
  const std::string valid = RepairUtf8(text);
  size_t n = 0;
  ForEachBoundary(valid, [&](size_t) {
    ++n;
    return true;
  });
  return n;
}

std::string TruncateGraphemes(std::string_view text, size_t limit) {
  std::string valid = RepairUtf8(text);
  size_t n = 0, cut = valid.size();
  if (limit == 0) return "";
  ForEachBoundary(valid, [&](size_t at) {
    if (++n < limit) return true;
    cut = at;
    return false;
  });
  valid.resize(cut);
  return valid;
}

std::string TrimSpaces(std::string_view text) {
  const std::string s = RepairUtf8(text);
  int32_t begin = 0, end = 0;
  const auto size = static_cast<int32_t>(s.size());
  // Leading spaces.
  while (begin < size && IsSpaceAt(s, begin, &end)) begin = end;
  // Trailing spaces: walk forward, remembering where the last non-space ended.
  int32_t last = begin;
  for (int32_t i = begin; i < size;) {
    const bool space = IsSpaceAt(s, i, &end);
    i = end;
    if (!space) last = i;
  }
  return s.substr(static_cast<size_t>(begin), static_cast<size_t>(last - begin));
}

std::string DumpJson(const nlohmann::json& j, int indent) {
  return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kinwell::engine
