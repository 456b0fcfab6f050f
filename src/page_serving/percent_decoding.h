// Percent-decoding of URL pieces (paths and query values), shared by the
// asset scope and serve mode's request handling.
//
// Decoding is done exactly once and never turns '+' into a space: the
// callers decode paths, not form bodies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stackmere {

// `text` with every "%XY" (two hex digits, either case) replaced by its byte;
// nullopt when a '%' is not followed by two hex digits. The result may hold
// any byte, NUL included: callers that pass it to the file system check.
// Any thread.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace stackmere
