// The options of the page's open and save dialogs, read from the bridge's
// argument object ({title?, multiple?, directory?, filters?, defaultPath?};
// page contract, do not rename). GTK-free so the rules can be tested.
//
// Threading: pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace stackmere::shell {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, e.g. "pdf"; "*" for any
};

struct DialogOptions {
  std::optional<std::string> title;
  bool multiple = false;   // open only
  bool directory = false;  // open only: pick folders
  std::vector<DialogFilter> filters;
  std::optional<std::string> default_path;
};

// Reads the options; a missing or null member means its default. A member
// of the wrong type sets `error` (naming the member) and gives nullopt.
std::optional<DialogOptions> parse_dialog_options(const Json& args, std::string& error);

// A glob pattern matching `extension` in any letter case ("pdf" gives
// "*.[pP][dD][fF]"; "*" gives "*").
std::string extension_pattern(const std::string& extension);

}  // namespace stackmere::shell
