// See run_options.h.
#include "app/run_options.h"

#include <charconv>
#include <string_view>

namespace stackmere {

// Walks argv once from index 1, since argv[0] is the program's name, and fills a RunOptions that
// starts at its defaults; the first bad argument ends the walk with error set. Rules that join two
// flags wait until after the loop, so flags may come in either order: `--port=65535 --serve` works
// like the reverse. When a flag is repeated, its last value stands.
std::optional<RunOptions> parse_run_options(int argc, const char* const* argv, std::string& error) {
  RunOptions options;
  // options.port is 0 both for an explicit `--port 0` and for no port at all, so the flag itself
  // has to be remembered for the check after the loop.
  bool port_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--serve") {
      options.serve = true;
    } else if (arg == "--beside-window") {
      options.beside_window = true;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--dump-command-table" || arg.starts_with("--dump-command-table=")) {
      std::string_view value;
      if (arg == "--dump-command-table") {
        if (i + 1 < argc) value = argv[++i];
      } else {
        value = arg.substr(std::string_view("--dump-command-table=").size());
      }
      // Catches a missing argument, an empty one and a bare `=` alike. An empty name must not
      // pass, because an empty dump_command_table means a normal run.
      if (value.empty()) {
        error = "--dump-command-table needs the file to write";
        return std::nullopt;
      }
      options.dump_command_table = std::string(value);
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string_view value;
      if (arg == "--port") {
        if (i + 1 >= argc) {
          error = "--port needs a number from 0 to 65535";
          return std::nullopt;
        }
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      unsigned port = 0;
      // For an unsigned type from_chars takes no minus sign, so "-1" fails in ec; "80x" parses as
      // 80 but leaves end at the x. 65536 fits the wider port and falls to the range test, so the
      // cast below loses nothing.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || value.empty() || port > 65535) {
        error = "--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"";
        return std::nullopt;
      }
      options.port = static_cast<uint16_t>(port);
      port_given = true;
    } else if (!arg.empty() && arg.front() != '-') {
      // A file handed over by the desktop ("Open with"): launching with one
      // must still start the program, or bring the running one forward,
      // rather than end with a usage error. Files are not opened from here.
      continue;
    } else {
      error = "unknown argument \"" + std::string(arg) +
              "\" (use --serve [--port N] [--beside-window], --automation or --dump-command-table FILE)";
      return std::nullopt;
    }
  }
  if (!options.dump_command_table.empty() && (options.serve || options.automation)) {
    error = "--dump-command-table is used alone";
    return std::nullopt;
  }
  if (port_given && !options.serve) {
    error = "--port is only for --serve";
    return std::nullopt;
  }
  if (options.beside_window && !options.serve) {
    error = "--beside-window is only for --serve";
    return std::nullopt;
  }
  return options;
}

}  // namespace stackmere
