// Repeated keys in JSON text. The parsed value keeps only the last of two
// equal keys of an object, so a repeat can only be seen while parsing:
// RepeatedKeyWatch is handed to the parser as its callback and lists every
// key met a second time in the same object, with the path to that object.
// Each reader decides which repeats matter to it.
//
// What this file deliberately does not do: reject anything, or change what
// the parser builds (the callback keeps every value).
//
// Threading: a watch belongs to the one parse it follows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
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

  // The parser callback; the watch must outlive the parse:
  //   Json value = Json::parse(text, watch.callback(), /*allow_exceptions=*/false);
  Json::parser_callback_t callback();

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

  bool on_event(Json::parse_event_t event, const Json& parsed);
  JsonStep next_step();  // the step to the value about to start in the innermost container

  std::vector<Frame> stack_;
  std::vector<RepeatedKey> repeats_;
};

}  // namespace stackmere
