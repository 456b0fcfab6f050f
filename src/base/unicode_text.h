// Unicode text rules shared by the repositories: trimming and collapsing by the
// Unicode White_Space property, lengths counted in scalar values, and full
// Unicode lower-casing (ICU). Inputs are UTF-8; invalid sequences count as
// one U+FFFD each.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stackmere::text {

// True for a code point with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes White_Space from both ends.
std::string trim(std::string_view s);

// True when `s` is empty or only White_Space: trim(s).empty(), but stops at
// the first other character and copies nothing.
bool is_blank(std::string_view s);

// Removes White_Space from the start only, or from the end only.
std::string trim_start(std::string_view s);
std::string trim_end(std::string_view s);

// `s` itself when it has at most `max_chars` scalar values; otherwise its
// first `max_chars` scalar values with trailing White_Space removed and "…"
// (U+2026) appended.
std::string clip_with_ellipsis(std::string_view s, size_t max_chars);

// Runs of White_Space become one U+0020, and the ends are trimmed.
std::string collapse_whitespace(std::string_view s);

// The number of Unicode scalar values.
size_t char_count(std::string_view s);

// Full Unicode lower-case mapping in the root locale, including the
// final-sigma rule ("ΣΑΣ" → "σας") and "İ" → "i̇".
std::string to_lower(std::string_view s);

// Decodes one UTF-8 scalar at `i`, advancing `i`; invalid bytes give U+FFFD.
char32_t next_code_point(std::string_view s, size_t& i);

// Appends `c` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// `bytes` as UTF-8 text: each invalid sequence becomes one U+FFFD, so a path
// or a body from outside always reaches the page as a readable string. Keeps
// at most `max_chars` scalar values (all of them by default).
std::string utf8_lossy(std::string_view bytes, size_t max_chars = std::string_view::npos);

}  // namespace stackmere::text
