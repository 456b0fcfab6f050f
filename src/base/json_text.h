// Serialising large replies. A reply of 10,000 cards is about 6 MB of JSON;
// nlohmann's dump grows its output string by appending, and at that size
// the re-allocations and copies of the growing string (each into fresh,
// unfaulted pages) cost more than writing the text. Here the text is
// written into one buffer per thread that keeps its size from reply to
// reply, and copied out once into a string of exactly the right size,
// together with the framing the transport puts around it.
//
// A long list of records can also skip the JSON document altogether:
// JsonTextWriter writes values straight into a string, byte for byte as
// dump_json writes the same document (so the page cannot tell the two
// apart), without the thousands of small objects a document of them needs.
//
// Threading: any thread; each thread has its own buffer, and a writer
// belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace stackmere {

// `head`, then the value as dump_json writes it (invalid UTF-8 replaced by
// U+FFFD), then `tail`, in a string allocated once.
std::string dump_json_framed(std::string_view head, const Json& value, std::string_view tail);

// This thread's reply buffer, emptied, to write one reply into; then
// take_reply_text() answers its text in a string of exactly its size. The
// buffer keeps its capacity for the next reply unless it grew huge.
std::string& reply_buffer();
std::string take_reply_text();

// Appends one JSON value to `out`, as dump_json would write it: no spaces,
// object keys in the order written, strings escaped as nlohmann escapes them
// (control characters, quote and backslash only; other text as it is, invalid
// UTF-8 replaced by U+FFFD), numbers in nlohmann's shortest form, a float
// that is not finite as null.
//
// The caller keeps the shape well formed: values inside an array, one key
// before each value inside an object, every begin matched by its end. The
// writer only places the commas. `out` must outlive the writer.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string& out);

  void begin_array();
  void end_array();
  void begin_object();
  void end_object();
  // `name` is written as it is: a plain ASCII record key, nothing to escape.
  void key(std::string_view name);

  void string(std::string_view text);
  void number(double value);
  void integer(int64_t value);
  void boolean(bool value);
  void null();

 private:
  void before_value();
  void scalar(const Json& value);

  std::string& out_;
  nlohmann::detail::serializer<Json> scalars_;
  bool first_ = true;  // nothing written yet in the innermost array or object
};

}  // namespace stackmere
