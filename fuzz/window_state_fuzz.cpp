// The window-state file's reader on any text: it never throws, every state
// it gives is one the window can take (sizes within their bounds, a position
// only as a pair), a field is taken only when the file holds exactly that
// value, and what it reads is written back and read again unchanged.
#include <string>

#include "base/json.h"
#include "fuzz_checks.h"
#include "shell/window_state.h"

namespace {

using stackmere::Json;
using namespace stackmere::shell;

// The file's own text of `key` when it is an integer (independent of how
// the reader converts it).
std::string integer_text(const Json& file, const char* key) {
  if (!file.is_object()) return "";
  auto it = file.find(key);
  return it != file.end() && it->is_number_integer() ? it->dump() : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WindowState state = parse_window_state(text);
  const WindowState defaults;

  FUZZ_CHECK(state.width >= kMinWindowWidth && state.width <= kMaxWindowSide);
  FUZZ_CHECK(state.height >= kMinWindowHeight && state.height <= kMaxWindowSide);
  FUZZ_CHECK(state.x.has_value() == state.y.has_value());

  const Json file = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (state.width != defaults.width || state.height != defaults.height) {
    FUZZ_CHECK(integer_text(file, "width") == std::to_string(state.width));
    FUZZ_CHECK(integer_text(file, "height") == std::to_string(state.height));
  }
  if (state.x) {
    FUZZ_CHECK(integer_text(file, "x") == std::to_string(*state.x));
    FUZZ_CHECK(integer_text(file, "y") == std::to_string(*state.y));
  }

  FUZZ_CHECK(parse_window_state(window_state_to_json(state)) == state);
  return 0;
}
