// The window's remembered state, kept in <data_dir>/.window-state.json: size,
// position, maximised, visible, decorated and full-screen. Reading never
// fails (a missing or damaged file gives the defaults); writing is atomic, so
// a crash mid-write leaves the previous file in place.
//
// The file is ours alone (the page never reads it). Its keys are persisted
// across versions: do not rename them.
//
// Threading: plain functions; the shell calls them on the main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::shell {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int width = 1280;   // logical pixels of the un-maximised window
  int height = 800;
  std::optional<int> x;  // top-left of the un-maximised window; none: centre it
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

// Sizes outside these bounds are replaced by the defaults when read.
inline constexpr int kMinWindowWidth = 900;
inline constexpr int kMinWindowHeight = 600;
inline constexpr int kMaxWindowSide = 16384;

// Parses the file's text. Anything unreadable, or a field of the wrong type or
// out of range, falls back to the default for that state (a damaged file as a
// whole gives all defaults).
WindowState parse_window_state(std::string_view text);
std::string window_state_to_json(const WindowState& state);

// Reads `path`; a missing or unreadable file gives the defaults.
WindowState read_window_state(const std::filesystem::path& path);

// Writes `path` through a temporary file in the same folder and a rename. On
// failure the previous file is unchanged and no temporary file remains.
Status write_window_state(const std::filesystem::path& path, const WindowState& state);

}  // namespace stackmere::shell
