// See unicode_text.h.
#include "base/unicode_text.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace stackmere::text {

// Decodes UTF-8 one code point at a time and builds trimming, counting, clipping and whitespace
// folding on that. The loops share next_code_point, which needs an index inside the text and moves
// it past what was read. Trimming and folding copy slices of the input, so malformed bytes stay as
// they were, while utf8_lossy encodes each code point anew.
char32_t next_code_point(std::string_view s, size_t& i) {
  // Most text is ASCII; a lone byte below 0x80 is its own code point.
  if (static_cast<unsigned char>(s[i]) < 0x80) return static_cast<char32_t>(s[i++]);
  UChar32 c;
  int32_t pos = static_cast<int32_t>(i);
  // Malformed input gives a negative c but still moves pos forward, so callers' loops come to an
  // end.
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(pos);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
  uint8_t buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  // Set for values that UTF-8 cannot carry, such as surrogates or numbers above 0x10FFFF.
  if (error) {
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
}

std::string utf8_lossy(std::string_view bytes, size_t max_chars) {
  std::string out;
  // The npos case is split off because npos * 4 would wrap. A bad byte can grow into three, so
  // this is a first guess and not a limit.
  out.reserve(std::min(bytes.size(), max_chars == std::string_view::npos ? bytes.size() : max_chars * 4));
  size_t i = 0, count = 0;
  while (i < bytes.size() && count < max_chars) {
    append_utf8(out, next_code_point(bytes, i));
    ++count;
  }
  return out;
}

bool is_white_space(char32_t c) {
  // The ASCII members of White_Space are tab to carriage return and space.
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string trim(std::string_view s) {
  size_t start = 0, i = 0, end = 0;
  bool seen = false;
  while (i < s.size()) {
    size_t before = i;
    char32_t c = next_code_point(s, i);
    if (!is_white_space(c)) {
      if (!seen) start = before;
      seen = true;
      // Moves past each non-blank character, so inner blanks stay: " a b " gives start 1 and end
      // 4.
      end = i;
    }
  }
  if (!seen) return {};
  return std::string(s.substr(start, end - start));
}

bool is_blank(std::string_view s) {
  size_t i = 0;
  while (i < s.size())
    if (!is_white_space(next_code_point(s, i))) return false;
  return true;
}

std::string trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Decodes on a copy, so i stays in front of the first character to keep.
    size_t next = i;
    if (!is_white_space(next_code_point(s, next))) break;
    i = next;
  }
  return std::string(s.substr(i));
}

std::string trim_end(std::string_view s) {
  size_t i = 0, end = 0;
  while (i < s.size()) {
    if (!is_white_space(next_code_point(s, i))) end = i;
  }
  return std::string(s.substr(0, end));
}

std::string clip_with_ellipsis(std::string_view s, size_t max_chars) {
  // Guarantees that the loop below finds max_chars code points to step over. The ellipsis comes on
  // top of the limit: "ab cd" clipped to 3 takes "ab ", trims it and gives "ab…".
  if (char_count(s) <= max_chars) return std::string(s);
  size_t end = 0;
  for (size_t taken = 0; taken < max_chars; ++taken) next_code_point(s, end);
  return trim_end(s.substr(0, end)) + "\u2026";
}

std::string collapse_whitespace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending_space = false;
  size_t i = 0;
  while (i < s.size()) {
    size_t before = i;
    char32_t c = next_code_point(s, i);
    if (is_white_space(c)) {
      // Stays false while nothing is written, which drops leading blanks; a space still pending at
      // the end is never written.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out.append(s.substr(before, i - before));
  }
  return out;
}

size_t char_count(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) {
    next_code_point(s, i);
    ++n;
  }
  return n;
}

std::string to_lower(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the user's language; Turkish rules would lower
  // "I" to a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace stackmere::text
