// See citation_markers.h. Every scan works on bytes: the brackets and digits
// it looks for are ASCII, and UTF-8 never uses ASCII bytes inside a
// multi-byte character, so other text passes through untouched.
#include "llm/citation_markers.h"

#include <algorithm>
#include <optional>

namespace stackmere::llm {

namespace {

// Compares with the ASCII range directly: bytes of multi-byte characters, negative where char is
// signed, simply fail the test, while std::isdigit is undefined for negative values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a buffer of digits; none when empty or past 64 bits.
std::optional<uint64_t> read_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently into a wrong passage
    // number. With value at 1844674407370955161, a next digit of 5 still fits and gives
    // UINT64_MAX, but 6 lowers the limit to 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string strip_citation_markers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  std::string pending;
  for (char c : text) {
    if (c == '[') {
      if (inside) {
        // "[[3]" leaves "[3" pending, which is not all digits, so the whole text comes back. The
        // parse and renumber scans restart at the inner bracket instead.
        pending += '[';
      } else {
        inside = true;
        pending.clear();
      }
    } else if (c == ']' && inside) {
      // std::all_of is true for an empty range, so the emptiness test is what keeps "[]" in the
      // text.
      const bool marker = !pending.empty() && std::all_of(pending.begin(), pending.end(), is_digit);
      if (!marker) out += "[" + pending + "]";
      inside = false;
    } else if (inside) {
      pending += c;
    } else {
      out += c;
    }
  }
  if (inside) out += "[" + pending;
  return out;
}

std::vector<uint64_t> parse_citation_markers(std::string_view answer, uint64_t passage_count) {
  std::vector<uint64_t> cited;
  bool collecting = false;
  std::string digits;
  for (char c : answer) {
    if (c == '[') {
      digits.clear();
      collecting = true;
    } else if (collecting && is_digit(c)) {
      digits += c;
    } else if (c == ']') {
      if (!collecting) continue;
      const std::optional<uint64_t> n = read_number(digits);
      // Zero has to go as well as numbers above the count, because pick_passages_by_index
      // subtracts 1 from each. The search keeps first appearances only: "[3][1][3]" gives {3, 1}.
      if (n && *n >= 1 && *n <= passage_count && std::find(cited.begin(), cited.end(), *n) == cited.end())
        cited.push_back(*n);
      collecting = false;
      digits.clear();
    } else {
      collecting = false;
    }
  }
  return cited;
}

std::vector<repo::Citation> pick_passages_by_index(const std::vector<uint64_t>& cited,
                                                   const std::vector<repo::Passage>& passages) {
  std::vector<repo::Citation> citations;
  citations.reserve(cited.size());
  for (size_t i = 0; i < cited.size(); ++i) citations.push_back({i + 1, passages[cited[i] - 1]});
  return citations;
}

std::string renumber_citation_markers(std::string_view answer, const std::vector<uint64_t>& cited) {
  std::string out;
  out.reserve(answer.size());
  bool inside = false;
  std::string digits;
  for (char c : answer) {
    if (c == '[') {
      // The new bracket ends the old candidate, so what was held back is written first. With {3}
      // cited, "[[3]]" emits "[", then "[1]", then the stray "]".
      if (inside) out += "[" + digits;
      inside = true;
      digits.clear();
    } else if (inside && is_digit(c)) {
      digits += c;
    } else if (c == ']' && inside) {
      const std::optional<uint64_t> n = read_number(digits);
      // A number past 64 bits takes the same path as an uncited one: the marker is rebuilt from
      // its digit text, so leading zeros survive.
      auto at = n ? std::find(cited.begin(), cited.end(), *n) : cited.end();
      if (at != cited.end())
        out += "[" + std::to_string(at - cited.begin() + 1) + "]";
      else
        out += "[" + digits + "]";
      inside = false;
    } else if (inside) {
      out += "[" + digits;
      out += c;
      inside = false;
    } else {
      out += c;
    }
  }
  if (inside) out += "[" + digits;
  return out;
}

CitedAnswer resolve_citations(std::string_view answer, const std::vector<repo::Passage>& passages) {
  const std::vector<uint64_t> cited = parse_citation_markers(answer, passages.size());
  return {renumber_citation_markers(answer, cited), pick_passages_by_index(cited, passages)};
}

}  // namespace stackmere::llm
