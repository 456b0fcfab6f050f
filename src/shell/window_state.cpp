// See window_state.h.
#include "shell/window_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/file_writes.h"
#include "base/json.h"

namespace stackmere::shell {
namespace {

// Gives a value only for a JSON integer from -65536 to 65536, four times kMaxWindowSide either
// way, so the cast to int cannot overflow. A missing key, a null, a string or 1280.5 gives
// nullopt, and the caller decides what that means: -20 is kept, 70000 is refused.
std::optional<int> int_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // Above 2^63 - 1 a number is held unsigned, and read as int64_t it would
  // wrap to a small one.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(kMaxWindowSide) * 4) return std::nullopt;
  int64_t value = it->get<int64_t>();
  if (value < -kMaxWindowSide * 4 || value > kMaxWindowSide * 4) return std::nullopt;
  return static_cast<int>(value);
}

// Leaves `out` as it is when the key is missing or not a boolean, so the default set by
// WindowState survives: "fullscreen":"yes" keeps false.
void read_bool(const Json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) out = it->get<bool>();
}

}  // namespace

WindowState parse_window_state(std::string_view text) {
  WindowState state;
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return state;

  // Width and height are taken as a pair. Width 1000 with height 100 gives 1280 × 800, not 1000 ×
  // 800, because one bad side drops both.
  auto width = int_field(parsed, "width");
  auto height = int_field(parsed, "height");
  bool width_ok = width && *width >= kMinWindowWidth && *width <= kMaxWindowSide;
  bool height_ok = height && *height >= kMinWindowHeight && *height <= kMaxWindowSide;
  if (width_ok && height_ok) {
    state.width = *width;
    state.height = *height;
  }
  auto x = int_field(parsed, "x");
  auto y = int_field(parsed, "y");
  if (x && y) {  // a position is a pair: half of one means centre
    state.x = x;
    state.y = y;
  }
  read_bool(parsed, "maximized", state.maximized);
  read_bool(parsed, "visible", state.visible);
  read_bool(parsed, "decorated", state.decorated);
  read_bool(parsed, "fullscreen", state.fullscreen);
  return state;
}

std::string window_state_to_json(const WindowState& state) {
  Json json = Json::object();  // persisted keys
  json["width"] = state.width;
  json["height"] = state.height;
  // An unset coordinate is written as null, which int_field reads back as nullopt, so a centred
  // window stays centred through a round trip.
  json["x"] = state.x ? Json(*state.x) : Json(nullptr);
  json["y"] = state.y ? Json(*state.y) : Json(nullptr);
  json["maximized"] = state.maximized;
  json["visible"] = state.visible;
  json["decorated"] = state.decorated;
  json["fullscreen"] = state.fullscreen;
  return json.dump(2);
}

WindowState read_window_state(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return WindowState{};
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file gives empty text, which does not parse, so it also ends in the defaults.
  return parse_window_state(text.str());
}

// Mode 0600 lets only the file's owner read or write it. The added newline is whitespace to the
// parser.
Status write_window_state(const std::filesystem::path& path, const WindowState& state) {
  return write_file_atomically(path, window_state_to_json(state) + "\n", 0600);
}

}  // namespace stackmere::shell
