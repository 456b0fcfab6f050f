// See http_range.h.
#include "page_serving/http_range.h"

#include <charconv>

namespace stackmere {
namespace {

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A run of decimal digits only (no sign, no spaces); nullopt on overflow.
std::optional<uint64_t> parse_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a value beyond 64 bits as an error, so an end of 23 nines makes the header
  // malformed instead of wrapping to a small number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Matches only the prefix, ignoring ASCII case. The caller rejects longer words such as "bytesx",
// because it expects '=' as the next character after optional spaces.
bool starts_with_bytes_unit(std::string_view text) {
  constexpr std::string_view kUnit = "bytes";
  if (text.size() < kUnit.size()) return false;
  for (size_t i = 0; i < kUnit.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUnit[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<ByteRange> parse_range(std::string_view header, uint64_t size, bool& unsatisfiable) {
  unsatisfiable = false;
  std::string_view text = trim_spaces(header);
  if (!starts_with_bytes_unit(text)) return std::nullopt;
  text = trim_spaces(text.substr(5));
  if (text.empty() || text.front() != '=') return std::nullopt;
  text = trim_spaces(text.substr(1));
  if (text.find(',') != std::string_view::npos) return std::nullopt;  // several ranges: whole file

  // Splits at the first dash. A second one stays in the last part and fails the digit check, so
  // "5--9" is malformed.
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view first = trim_spaces(text.substr(0, dash));
  std::string_view last = trim_spaces(text.substr(dash + 1));

  if (first.empty()) {  // suffix: the last n bytes
    auto length = parse_digits(last);
    if (!length) return std::nullopt;
    if (*length == 0) {
      unsatisfiable = true;
      return std::nullopt;
    }
    if (size == 0) return std::nullopt;  // nothing to cut from: send the (empty) whole file
    // Taking this branch first keeps the unsigned subtraction below from wrapping. For 1000 bytes,
    // a suffix of 5000 gives 0-999 and one of 100 gives 900-999.
    if (*length >= size) return ByteRange{0, size - 1};
    return ByteRange{size - *length, size - 1};
  }

  auto start = parse_digits(first);
  if (!start) return std::nullopt;
  std::optional<uint64_t> end;
  if (!last.empty()) {
    end = parse_digits(last);
    // This comes before the size check, so a reversed range that also starts past the end serves
    // the whole file and not a 416.
    if (!end || *end < *start) return std::nullopt;  // a reversed range is a malformed header
  }
  // An empty file always stops here, since any start is at least 0, so size - 1 below cannot wrap.
  if (*start >= size) {
    unsatisfiable = true;
    return std::nullopt;
  }
  uint64_t clamped_end = (!end || *end >= size) ? size - 1 : *end;
  return ByteRange{*start, clamped_end};
}

}  // namespace stackmere
