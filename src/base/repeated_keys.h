// Repeated keys in JSON text. The parsed value keeps only the last of two
// equal keys of an object, so a repeat can only be seen while parsing:
// RepeatedKeyWatch follows the parser's events and lists every key met a
// second time in the same object, with the path to that object. Each reader
// decides which repeats matter to it.
//
// The watch is fed by a SAX handler of ours (parse_watching_keys, or a
// reader's own handler), not by the parser's callback: nlohmann's callback
// parser looks through the whole enclosing container again each time one of
// its objects ends, which is quadratic in a long array of objects (a model
// list of a million entries never finished).
//
// What this file deliberately does not do: reject anything, or change what
// the parser builds (every value is kept).
//
// Threading: a watch belongs to the one parse it follows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace stackmere {

// One step from the top of a document down to a value.
struct JsonStep {
  std::string key;     // an object member: its key (empty for an array element)
  int64_t index = -1;  // an array element: its position; -1 for an object member
  bool operator==(const JsonStep&) const = default;
};
using JsonPath = std::vector<JsonStep>;

// A key given more than once in one object; `path` leads to that object
// (empty for the top-level object).
struct RepeatedKey {
  JsonPath path;
  std::string key;
  bool operator==(const RepeatedKey&) const = default;
};

class RepeatedKeyWatch {
 public:
  RepeatedKeyWatch() = default;
  RepeatedKeyWatch(const RepeatedKeyWatch&) = delete;
  RepeatedKeyWatch& operator=(const RepeatedKeyWatch&) = delete;

  // The parser's events, in document order: a container begins or ends, an
  // object's key is read, a scalar value is read.
  void container_started(bool is_array);
  void container_ended();
  void key_read(const std::string& key);
  void scalar_read();

  // Every repeat met so far, in document order (a key given three times
  // appears twice). A parse that failed part-way lists those before the fault.
  const std::vector<RepeatedKey>& repeats() const { return repeats_; }

 private:
  struct Frame {
    JsonStep step;  // how the parent reaches this container (unused for the top)
    bool is_array = false;
    int64_t next_index = 0;      // arrays: position of the next element
    std::set<std::string> keys;  // objects: keys seen so far
    std::string last_key;        // objects: the key whose value is being parsed
  };

  JsonStep next_step();  // the step to the value about to start in the innermost container

  std::vector<Frame> stack_;
  std::vector<RepeatedKey> repeats_;
};

// Parses the whole of `text` (nothing may follow the value) as Json::parse
// does, the last of two equal keys kept, and tells `watch` of every event.
// Not JSON: the discarded value; `watch` then lists the repeats met before
// the fault. Linear in the text.
Json parse_watching_keys(std::string_view text, RepeatedKeyWatch& watch);

}  // namespace stackmere
