// The remembered window state: damaged input falls back to defaults, and a
// write either replaces the file whole or leaves it as it was.
#include "shell/window_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace stackmere::shell {
namespace {

namespace fs = std::filesystem;

// Each test's own folder.
class TempDir : public testing::TempDir {
 public:
  TempDir() : testing::TempDir("stackmere-window") {}
};

TEST(WindowState, RoundTripsEveryField) {
  WindowState state;
  state.width = 1500;
  state.height = 900;
  state.x = -20;
  state.y = 40;
  state.maximized = true;
  state.visible = false;
  state.decorated = false;
  state.fullscreen = true;
  EXPECT_EQ(parse_window_state(window_state_to_json(state)), state);
  EXPECT_EQ(parse_window_state(window_state_to_json(WindowState{})), WindowState{});
}

TEST(WindowState, DamagedOrOutOfRangeInputFallsBackToDefaults) {
  const WindowState defaults;
  struct Case {
    const char* text;
    WindowState expected;
  };
  WindowState half_position = defaults;  // sizes kept, lone x dropped
  half_position.width = 1000;
  half_position.height = 700;
  WindowState flags_only = defaults;
  flags_only.maximized = true;
  WindowState huge_position = half_position;  // past 2^63: no position, not a wrapped one
  const Case cases[] = {
      {"", defaults},
      {"{", defaults},
      {"[]", defaults},
      {"null", defaults},
      {R"({"width":"wide","height":800})", defaults},
      {R"({"width":100,"height":100})", defaults},         // below the minimum
      {R"({"width":99999,"height":800})", defaults},       // absurdly large
      {R"({"width":1280.5,"height":800})", defaults},      // not an integer
      {R"({"width":1000,"height":700,"x":18446744073709551615,"y":18446744073709551614})", huge_position},
      {R"({"width":1000,"height":700,"x":5})", half_position},
      {R"({"maximized":true,"fullscreen":"yes"})", flags_only},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_window_state(c.text), c.expected) << c.text;
}

TEST(WindowState, MissingFileGivesDefaultsAndWriteReplacesAtomically) {
  TempDir dir;
  fs::path file = dir.path() / kWindowStateFileName;
  EXPECT_EQ(read_window_state(file), WindowState{});

  WindowState first;
  first.width = 1100;
  ASSERT_TRUE(write_window_state(file, first).ok());
  WindowState second = first;
  second.maximized = true;
  ASSERT_TRUE(write_window_state(file, second).ok());
  EXPECT_EQ(read_window_state(file), second);

  // Only the state file remains: no temporary left behind.
  std::vector<fs::path> entries(fs::directory_iterator(dir.path()), fs::directory_iterator{});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].filename(), kWindowStateFileName);
}

TEST(WindowState, FailedWriteLeavesThePreviousFile) {
  TempDir dir;
  fs::path file = dir.path() / kWindowStateFileName;
  WindowState saved;
  saved.width = 1200;
  ASSERT_TRUE(write_window_state(file, saved).ok());

  // A plain file where the folder should be makes the write fail.
  fs::path blocked = dir.path() / "blocked";
  std::ofstream(blocked) << "not a folder";
  Status failed = write_window_state(blocked / kWindowStateFileName, saved);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message().rfind("io error: ", 0), 0u);
  EXPECT_EQ(read_window_state(file), saved);
}

}  // namespace
}  // namespace stackmere::shell
