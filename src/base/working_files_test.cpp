/*
 * Runs the sweep against real folders and real locks, first within one process and then across
 * two. Each test makes its own temporary folder, creates locked entries, sweeps by prefix and
 * suffix, and compares the count removed with the names left. A held entry must survive a sweep
 * and go in the next one after its lock is dropped: by close in the first test, by the death of
 * the child process in the second.
 */
#include "base/working_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace stackmere {
namespace {

namespace fs = std::filesystem;

struct Dir {
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "stackmere-working-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Dir() { fs::remove_all(path); }
  fs::path path;
};

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(WorkingFiles, ASweepTakesOnlyAbandonedEntriesOfTheShape) {
  Dir d;
  std::ofstream(d.path / ".incoming-abandoned.part") << "half a copy";
  fs::create_directories(d.path / ".incoming-folder.part" / "inside");
  std::ofstream(d.path / ".incoming-other-shape.tmp") << "not ours";
  std::ofstream(d.path / "book.pdf") << "a stored file";
  fs::create_symlink(d.path / "book.pdf", d.path / ".incoming-link.part");
  Result<WorkingEntry> held = create_working_file(d.path, ".incoming-", ".part");
  ASSERT_TRUE(held.ok()) << held.error().message();
  const std::string held_name = held->path().filename().string();

  // Two go: the plain file and the folder with its content. The link is skipped by its type, the
  // held file by its lock, which conflicts even within one process because the sweep opens the
  // file anew.
  EXPECT_EQ(sweep_working_files(d.path, ".incoming-", ".part"), 2u);
  EXPECT_EQ(names_in(d.path),
            (std::set<std::string>{".incoming-other-shape.tmp", "book.pdf", ".incoming-link.part", held_name}));

  // Closing drops the lock: the next sweep may take it.
  ASSERT_TRUE(held->close().ok());
  EXPECT_EQ(sweep_working_files(d.path, ".incoming-", ".part"), 1u);
  EXPECT_FALSE(fs::exists(d.path / held_name));
  EXPECT_EQ(sweep_working_files(d.path / "missing", ".incoming-", ".part"), 0u);
}

// A writer in another process keeps its working folder for as long as it
// lives, and its folder is swept once it has been killed.
TEST(WorkingFiles, AnotherProcessKeepsItsEntryUntilItDies) {
  Dir d;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, because a normal return would run Dir's destructor and delete
  // the folder the parent is checking.
  if (child == 0) {
    Result<WorkingEntry> folder = create_working_folder(d.path, ".restore-work-");
    if (!folder.ok()) ::_exit(1);
    std::ofstream(folder->path() / "entry") << "being written";
    (void)::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child holds its lock; an earlier sweep could find no folder yet and prove
  // nothing.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  EXPECT_EQ(sweep_working_files(d.path, ".restore-work-"), 0u);
  EXPECT_EQ(names_in(d.path).size(), 1u);

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(sweep_working_files(d.path, ".restore-work-"), 1u);
  EXPECT_TRUE(names_in(d.path).empty());
}

}  // namespace
}  // namespace stackmere
