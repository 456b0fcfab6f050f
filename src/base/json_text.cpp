// Implementation of reply serialisation; see json_text.h.
#include "base/json_text.h"

namespace stackmere {

namespace {

// A buffer grown past this is let go after the reply, so one huge reply
// does not pin its size for the life of the thread.
constexpr size_t kKeptBytes = size_t{64} << 20;

}  // namespace

std::string dump_json_framed(std::string_view head, const Json& value, std::string_view tail) {
  thread_local std::string buffer;
  buffer.clear();
  buffer.append(head);
  // The serializer dump() itself uses, writing into our buffer by appending.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(buffer), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
  buffer.append(tail);
  std::string out(buffer);
  if (buffer.capacity() > kKeptBytes) std::string().swap(buffer);
  return out;
}

}  // namespace stackmere
