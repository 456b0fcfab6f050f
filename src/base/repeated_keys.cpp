// See repeated_keys.h.
#include "base/repeated_keys.h"

namespace stackmere {

Json::parser_callback_t RepeatedKeyWatch::callback() {
  return [this](int, Json::parse_event_t event, Json& parsed) { return on_event(event, parsed); };
}

JsonStep RepeatedKeyWatch::next_step() {
  if (stack_.empty()) return {};
  Frame& parent = stack_.back();
  if (parent.is_array) return JsonStep{{}, parent.next_index++};
  return JsonStep{parent.last_key, -1};
}

bool RepeatedKeyWatch::on_event(Json::parse_event_t event, const Json& parsed) {
  using E = Json::parse_event_t;
  switch (event) {
    case E::object_start:
    case E::array_start: {
      Frame frame;
      frame.step = next_step();
      frame.is_array = event == E::array_start;
      stack_.push_back(std::move(frame));
      break;
    }
    case E::object_end:
    case E::array_end:
      if (!stack_.empty()) stack_.pop_back();
      break;
    case E::key: {
      if (stack_.empty() || !parsed.is_string()) break;
      Frame& frame = stack_.back();
      frame.last_key = parsed.get_ref<const std::string&>();
      if (!frame.keys.insert(frame.last_key).second) {
        RepeatedKey repeat;
        for (size_t i = 1; i < stack_.size(); ++i) repeat.path.push_back(stack_[i].step);
        repeat.key = frame.last_key;
        repeats_.push_back(std::move(repeat));
      }
      break;
    }
    case E::value:
      next_step();  // a scalar inside an array takes its position
      break;
  }
  return true;  // keep every value; the reader decides what matters
}

}  // namespace stackmere
