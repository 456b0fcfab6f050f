// Whole-file writes: the new content or the old, never a mix, and nothing
// left beside the target.
#include "base/file_writes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/working_files.h"
#include "testing/temp_dir.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;

class FileWrites : public ::testing::Test {
 protected:
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  testing::TempDir temp_{"stackmere-file-writes"};
  const fs::path dir_ = temp_.path();
};

TEST_F(FileWrites, ReplacesTheTargetWholeWithItsMode) {
  const fs::path file = dir_ / "settings.json";
  ASSERT_TRUE(write_file_atomically(file, "first", 0600).ok());
  ASSERT_TRUE(write_file_atomically(file, std::string("second\0with a zero", 18), 0600).ok());
  EXPECT_EQ(read(file), std::string("second\0with a zero", 18));
  EXPECT_EQ(entries(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileWrites, FailureLeavesTheOldFileAndNoTemporary) {
  const fs::path file = dir_ / "state.json";
  ASSERT_TRUE(write_file_atomically(file, "kept").ok());
  // A folder in the target's place: the rename over it fails.
  const fs::path occupied = dir_ / "occupied";
  fs::create_directories(occupied / "inside");
  Status failed = write_file_atomically(occupied, "lost");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message().rfind("io error: ", 0), 0u) << failed.error().message();
  EXPECT_EQ(read(file), "kept");
  EXPECT_EQ(entries(), 2u);  // state.json and the folder, nothing else
  EXPECT_FALSE(write_file_atomically(dir_ / "no-folder" / "x.json", "x").ok());
  EXPECT_FALSE(fs::exists(dir_ / "no-folder"));
}

// A killed write leaves its working file unlocked; a running one holds its lock.
TEST_F(FileWrites, SweepsWhatKilledWritesLeftButNotARunningWrite) {
  const fs::path file = dir_ / "llm.json";
  ASSERT_TRUE(write_file_atomically(file, "{}").ok());
  auto leave = [&](const std::string& prefix) {
    Result<WorkingEntry> left = create_working_file(dir_, prefix, ".tmp");
    EXPECT_TRUE(left.ok());
    return std::move(left).value();
  };
  const fs::path killed = leave(".llm.json.").path();  // closed at once: its writer is gone
  WorkingEntry running = leave(".llm.json.");
  const fs::path other_target = leave(".window-state.json.").path();
  std::ofstream(dir_ / "notes.tmp") << "a user's file";  // not hidden: never ours

  EXPECT_EQ(sweep_atomic_write_leftovers(file), 1u);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_TRUE(fs::exists(other_target));

  EXPECT_EQ(sweep_atomic_write_leftovers_in(dir_), 1u);
  EXPECT_FALSE(fs::exists(other_target));
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_TRUE(fs::exists(dir_ / "notes.tmp"));
  EXPECT_EQ(read(file), "{}");
}

}  // namespace
}  // namespace stackmere
