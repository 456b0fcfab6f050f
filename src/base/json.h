// The JSON type used across the backend. Key order matters for every record the
// page reads (keys in declaration order), so the whole program uses the
// insertion-ordered variant.
#pragma once

#include <nlohmann/json.hpp>

namespace stackmere {

using Json = nlohmann::ordered_json;

// Serialises a reply for the page. Invalid UTF-8 in stored text is replaced by
// U+FFFD rather than failing, so a reply can always be encoded.
inline std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace stackmere
