// Parsing a call's argument text into the document the argument reader reads,
// except for byte-list arguments: the page sends an image's bytes as a JSON
// array of numbers (page contract), and a generic document of that array
// takes tens of bytes per image byte. Arrays under the named keys of the
// top-level object are therefore read element by element straight into
// bytes while the text streams past, and the document holds null in their
// place.
//
// What this file deliberately does not do: decide what is wrong with a call.
// It reports the parser's syntax error and, per byte list, the reader's
// message for its first element that is not a byte; args.cpp turns those
// into rejections in declared order.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/repeated_keys.h"

namespace stackmere::args {

struct ByteListRead {
  std::vector<uint8_t> bytes;  // the elements read before the first bad one (all of them when none)
  std::optional<std::string> error;  // the reader's message for the first bad element
};

struct ParsedArgsText {
  // The parser's message ("syntax error while parsing …"), without the
  // exception's prefix; when set nothing else is meaningful.
  std::optional<std::string> syntax_error;
  Json body;                          // the document; a byte list read below stands as null
  std::vector<RepeatedKey> repeats;   // as RepeatedKeyWatch lists them
  // Byte lists by key: the last array given under each named key of the
  // top-level object (a later repeat replaces an earlier one, as in `body`).
  std::map<std::string, ByteListRead, std::less<>> byte_lists;
};

// Parses `text` (valid JSON of any shape; blank text is the caller's case).
// Arrays under `byte_list_keys` in the top-level object are read into
// `byte_lists`; any other value under those keys stays in `body`.
ParsedArgsText parse_args_text(std::string_view text, std::span<const std::string_view> byte_list_keys);

// The reader's message for an element of a byte list that is not an integer
// 0..255 ("invalid value: integer `256`, expected u8"), or none and `out` set.
std::optional<std::string> read_byte(const Json& element, uint8_t& out);

}  // namespace stackmere::args
