// Serialising large replies. A reply of 10,000 cards is about 6 MB of JSON;
// nlohmann's dump grows its output string by appending, and at that size
// the re-allocations and copies of the growing string (each into fresh,
// unfaulted pages) cost more than writing the text. Here the text is
// written into one buffer per thread that keeps its size from reply to
// reply, and copied out once into a string of exactly the right size,
// together with the framing the transport puts around it.
//
// Threading: any thread; each thread has its own buffer.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace stackmere {

// `head`, then the value as dump_json writes it (invalid UTF-8 replaced by
// U+FFFD), then `tail`, in a string allocated once.
std::string dump_json_framed(std::string_view head, const Json& value, std::string_view tail);

}  // namespace stackmere
