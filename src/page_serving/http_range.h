// Parsing of the HTTP Range request header, for the transports that serve
// document files (PDF.js reads large PDFs in single byte ranges).
//
// Only one range is honoured; multipart replies are not produced.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stackmere {

struct ByteRange {
  uint64_t start;
  uint64_t end;  // inclusive
};

// Parses one "bytes=a-b", "bytes=a-" or "bytes=-n" range against a file of
// `size` bytes; `end` is clamped to size - 1, and a suffix longer than the
// file means the whole file.
// nullopt with `unsatisfiable` false: no usable Range header (empty,
// malformed, another unit, or several ranges): serve the whole file.
// nullopt with `unsatisfiable` true: answer 416 (the start lies at or past
// the end of the file, or a zero-length suffix).
// Sets `unsatisfiable` on every call. Any thread.
std::optional<ByteRange> parse_range(std::string_view header, uint64_t size, bool& unsatisfiable);

}  // namespace stackmere
