// The command line: window, automation and serve mode with its port.
#include "app/run_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace stackmere {
namespace {

// Runs parse_run_options over a table of argument lists, each row holding the arguments, whether
// they are accepted and the options expected. Accepted rows have all their fields compared;
// rejected rows must leave a message in error, whose wording is not checked.
TEST(RunOptions, ReadsEachModeAndRejectsTheRest) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool serve;
    uint16_t port;
    bool automation;
    // The last two fields have defaults, so rows that use neither a dump file nor beside_window
    // can leave them out.
    std::string dump = {};
    bool beside_window = false;
  };
  // For rejected rows only ok counts; the values after it are fillers. Both orders of --serve and
  // --port appear, because the parser judges the pair after reading all arguments.
  const Case cases[] = {
      {{}, true, false, 0, false},
      {{"--automation"}, true, false, 0, true},
      {{"--serve"}, true, true, 0, false},
      {{"--serve", "--port", "8123"}, true, true, 8123, false},
      {{"--port=65535", "--serve"}, true, true, 65535, false},
      {{"--serve", "--port"}, false, false, 0, false},
      {{"--serve", "--port", "65536"}, false, false, 0, false},
      {{"--serve", "--port", "-1"}, false, false, 0, false},
      {{"--serve", "--port", "80x"}, false, false, 0, false},
      {{"--port", "80"}, false, false, 0, false},
      {{"--serve", "--beside-window"}, true, true, 0, false, "", true},
      {{"--beside-window"}, false, false, 0, false},
      {{"--verbose"}, false, false, 0, false},
      {{"-"}, false, false, 0, false},
      // Files from the desktop's "Open with" start the window all the same.
      {{"/home/ann/Books/A Tale.pdf"}, true, false, 0, false},
      {{"--automation", "book.epub", "notes.txt"}, true, false, 0, true},
      {{"--dump-command-table", "/tmp/t.json"}, true, false, 0, false, "/tmp/t.json"},
      {{"--dump-command-table=t.json"}, true, false, 0, false, "t.json"},
      {{"--dump-command-table"}, false, false, 0, false},
      {{"--dump-command-table="}, false, false, 0, false},
      {{"--serve", "--dump-command-table", "t.json"}, false, false, 0, false},
      {{"--dump-command-table", "t.json", "--automation"}, false, false, 0, false},
  };
  for (const Case& c : cases) {
    // The parser skips argv[0], so a program name has to stand there or the row's first argument
    // would go unread.
    std::vector<const char*> argv = {"stackmere"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string error;
    auto options = parse_run_options(static_cast<int>(argv.size()), argv.data(), error);
    // A mismatch ends the whole test here, so later rows do not run; the message shows the row's
    // first argument and the parser's error.
    ASSERT_EQ(options.has_value(), c.ok) << (c.args.empty() ? "(none)" : c.args[0]) << ": " << error;
    if (!options) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options->serve, c.serve);
    EXPECT_EQ(options->port, c.port);
    EXPECT_EQ(options->automation, c.automation);
    EXPECT_EQ(options->dump_command_table, c.dump);
    EXPECT_EQ(options->beside_window, c.beside_window);
  }
}

}  // namespace
}  // namespace stackmere
