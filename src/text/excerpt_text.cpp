// The excerpt text rule; see excerpt_text.h. Work is done on code points
// decoded from UTF-8, each remembering its source bytes so that invalid
// sequences are copied through unchanged.
#include "text/excerpt_text.h"

#include <unicode/uchar.h>

#include <vector>

#include "base/unicode_text.h"

namespace stackmere::text {
namespace {

struct CodePoint {
  char32_t value;
  std::string_view bytes;  // the source bytes, a view into the input
};

// Sized for one entry per byte, the most a text can need, since a code point takes one byte or
// more. The loop ends only because next_code_point moves i forward on each call.
std::vector<CodePoint> decode(std::string_view s) {
  std::vector<CodePoint> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    char32_t c = next_code_point(s, i);
    out.push_back({c, s.substr(start, i - start)});
  }
  return out;
}

// Tab and line feed are left out on purpose: the paragraph step still has to see them as white
// space and line ends.
bool is_invisible(char32_t c) {
  return c == 0x00AD || c <= 0x0008 || (c >= 0x000B && c <= 0x001F) || (c >= 0x007F && c <= 0x009F) ||
         (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

bool is_lower_case(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

std::string unify_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Without this skip "a\r\nb" would become "a\n\nb", and the blank line would split one
      // paragraph into two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string strip_invisible_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const CodePoint& cp : decode(text)) {
    if (!is_invisible(cp.value)) out += cp.bytes;
  }
  return out;
}

std::string clean_paragraph(std::string_view paragraph) {
  const std::vector<CodePoint> cps = decode(paragraph);
  const size_t n = cps.size();
  std::string out;
  char32_t last = 0;  // the last code point appended; meaningful when out is not empty
  size_t i = 0;
  while (i < n) {
    const char32_t c = cps[i].value;
    if (is_white_space(c)) {
      size_t j = i;
      while (j < n && is_white_space(cps[j].value)) ++j;
      // A run at the start finds out empty and a run at the end finds j == n, so neither adds a
      // space; this is the whole of the trimming.
      if (!out.empty() && j < n) {
        out += ' ';
        last = U' ';
      }
      i = j;
      continue;
    }
    if (c == U'-' && !out.empty() && is_lower_case(last)) {
      size_t j = i + 1;
      while (j < n && is_white_space(cps[j].value)) ++j;
      // "exam-\nple" becomes "example". "well-known" keeps its hyphen because no white space
      // follows it, and "Anglo-\nSaxon" keeps it because an upper-case letter does.
      if (j > i + 1 && j < n && is_lower_case(cps[j].value)) {
        i = j;  // the word halves join; the letter before stays the last one
        continue;
      }
    }
    out += cps[i].bytes;
    last = c;
    ++i;
  }
  return out;
}

std::string normalize_paragraphs(std::string_view text) {
  // Line ends must be unified first: U+000D counts as invisible, so stripping first would delete a
  // lone CR and run two lines together. Stripping before the split also lets a line of only
  // invisible characters count as blank.
  const std::string visible = strip_invisible_chars(unify_line_ends(text));

  std::vector<std::string> paragraphs;
  std::string current;
  size_t start = 0;
  while (true) {
    const size_t end = visible.find('\n', start);
    const std::string_view line =
        std::string_view(visible).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (is_blank(line)) {
      // Several blank lines in a row push empty paragraphs here; the join below drops them.
      paragraphs.push_back(std::move(current));
      current.clear();
    } else {
      if (!current.empty()) current += '\n';
      current += line;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The last paragraph has no blank line after it, so it is pushed here.
  paragraphs.push_back(std::move(current));

  std::string out;
  for (const std::string& paragraph : paragraphs) {
    std::string cleaned = clean_paragraph(paragraph);
    if (cleaned.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += cleaned;
  }
  return out;
}

}  // namespace stackmere::text
