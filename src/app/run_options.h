// The program's command line: window mode (default), `--automation` (let
// WebDriver drive the window), serve mode `--serve [--port N]
// [--beside-window]`, or `--dump-command-table FILE` (write the command
// table as JSON and end).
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
  // Serve mode on the data folder of an open window, for the window's look
  // check: takes no instance lock and applies no staged restore (both are
  // the window's). Without it serve mode refuses a folder in use.
  bool beside_window = false;
  bool automation = false;
  std::string dump_command_table;  // the file to write the table to; empty: run normally
};

// Reads argv[1..]. Arguments that are not flags (files the desktop passes
// when the program is chosen to open them) are accepted and left unused.
// An unknown flag, a missing or bad port, --port or --beside-window without
// --serve, or --dump-command-table without a file or together with another
// flag gives nullopt and sets `error` to a one-line message.
std::optional<RunOptions> parse_run_options(int argc, const char* const* argv, std::string& error);

}  // namespace stackmere
