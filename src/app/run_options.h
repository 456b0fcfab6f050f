// The program's command line: window mode (default), `--automation` (let
// WebDriver drive the window), or serve mode `--serve [--port N]`.
//
// Threading: pure function, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stackmere {

struct RunOptions {
  bool serve = false;
  uint16_t port = 0;  // serve mode; 0 = any free port
  bool automation = false;
};

// Reads argv[1..]. An unknown flag, a missing or bad port, or --port
// without --serve gives nullopt and sets `error` to a one-line message.
std::optional<RunOptions> parse_run_options(int argc, const char* const* argv, std::string& error);

}  // namespace stackmere
