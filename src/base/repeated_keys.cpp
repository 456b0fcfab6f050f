// See repeated_keys.h.
#include "base/repeated_keys.h"

namespace stackmere {

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// nlohmann's plain document builder, with every event told to the watch.
class WatchedDom {
 public:
  // Builds a JSON document from text while a stack of open containers finds repeated keys and the
  // paths to them. parse_watching_keys runs nlohmann's SAX parser on a WatchedDom, which tells the
  // watch of each value, key and container before the document builder, and returns the builder's
  // answer to the parser. The paths are right only if the events arrive complete and in document
  // order.
  WatchedDom(Json& out, RepeatedKeyWatch& watch) : dom_(out, /*allow_exceptions=*/false), watch_(watch) {}

  bool null() { return watch_.scalar_read(), dom_.null(); }
  bool boolean(bool value) { return watch_.scalar_read(), dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return watch_.scalar_read(), dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return watch_.scalar_read(), dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return watch_.scalar_read(), dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return watch_.scalar_read(), dom_.string(value); }
  bool binary(Json::binary_t& value) { return watch_.scalar_read(), dom_.binary(value); }
  bool start_object(std::size_t size) { return watch_.container_started(false), dom_.start_object(size); }
  bool end_object() { return watch_.container_ended(), dom_.end_object(); }
  bool start_array(std::size_t size) { return watch_.container_started(true), dom_.start_array(size); }
  bool end_array() { return watch_.container_ended(), dom_.end_array(); }
  // The watch copies the key first, before the builder receives it by a reference it could change.
  bool key(Json::string_t& key) { return watch_.key_read(key), dom_.key(key); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    return dom_.parse_error(position, token, ex);
  }

 private:
  DomBuilder dom_;
  RepeatedKeyWatch& watch_;
};

}  // namespace

JsonStep RepeatedKeyWatch::next_step() {
  if (stack_.empty()) return {};
  Frame& parent = stack_.back();
  // An array hands out a position and moves on: in [0,{"k":1}] the scalar takes 0 and the object
  // gets 1.
  if (parent.is_array) return JsonStep{{}, parent.next_index++};
  return JsonStep{parent.last_key, -1};
}

void RepeatedKeyWatch::container_started(bool is_array) {
  Frame frame;
  // Taken before the push, while the parent is still on top of the stack.
  frame.step = next_step();
  frame.is_array = is_array;
  stack_.push_back(std::move(frame));
}

void RepeatedKeyWatch::container_ended() {
  if (!stack_.empty()) stack_.pop_back();
}

void RepeatedKeyWatch::key_read(const std::string& key) {
  if (stack_.empty()) return;
  Frame& frame = stack_.back();
  frame.last_key = key;
  if (frame.keys.insert(frame.last_key).second) return;
  RepeatedKey repeat;
  // Starts at 1 because the top container has no step. For the second "b" in
  // {"list":[1,{"a":1},{"b":1,"b":2}]} the path is "list", then position 2.
  for (size_t i = 1; i < stack_.size(); ++i) repeat.path.push_back(stack_[i].step);
  repeat.key = frame.last_key;
  repeats_.push_back(std::move(repeat));
}

void RepeatedKeyWatch::scalar_read() {
  next_step();  // a scalar inside an array takes its position
}

Json parse_watching_keys(std::string_view text, RepeatedKeyWatch& watch) {
  Json value;
  WatchedDom sax(value, watch);
  // A failed parse may leave a partly built value, so a separate discarded one is returned.
  if (!Json::sax_parse(text, &sax)) return Json(Json::value_t::discarded);
  return value;
}

}  // namespace stackmere
