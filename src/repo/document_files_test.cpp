#include "repo/document_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/raw_zip.h"

namespace stackmere::repo {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::write_file_bytes;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A copy killed half-way leaves its temporary file; the start-up sweep
// removes it, but never the temporary file of a copy that another process
// is still making on the same folder.
TEST(DocumentFiles, TheSweepTakesAbandonedCopiesButNotOnesStillBeingMade) {
  const fs::path root = fs::temp_directory_path() / ("document-files-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path data_dir = root / "data";
  fs::create_directories(documents_dir(data_dir));
  fs::create_directories(covers_dir(data_dir));
  const std::string stored = std::string(64, 'e') + ".pdf";
  write_file_bytes(documents_dir(data_dir) / stored, "a stored copy");
  write_file_bytes(documents_dir(data_dir) / ".incoming-abandoned.part", "what a killed import left");
  write_file_bytes(covers_dir(data_dir) / ".incoming-abandoned.part", "what a killed cover save left");

  // The other process copies from a pipe that gives nothing yet, so its copy
  // stays half-made for as long as the test wants.
  const fs::path source = root / "slow source";
  ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Status copied = copy_file_into_place(source, documents_dir(data_dir) / (std::string(64, 'f') + ".pdf"));
    ::_exit(copied.ok() ? 0 : 1);
  }
  int writer = ::open(source.c_str(), O_WRONLY);  // returns once the child has opened its end
  ASSERT_GE(writer, 0);
  // The child's temporary file appears next to the abandoned one (the wait
  // is bounded only so that a broken copy fails instead of hanging).
  size_t parts = 0;
  for (int wait = 0; wait < 20000 && parts != 2; ++wait) {
    parts = 0;
    for (const std::string& name : names_in(documents_dir(data_dir))) parts += name.rfind(".incoming-", 0) == 0;
    if (parts != 2) ::usleep(1000);
  }
  ASSERT_EQ(parts, 2u);

  EXPECT_EQ(sweep_write_leftovers(data_dir), 2u);
  std::set<std::string> left = names_in(documents_dir(data_dir));
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(left.count(stored));
  EXPECT_TRUE(names_in(covers_dir(data_dir)).empty());

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(writer);
  EXPECT_EQ(sweep_write_leftovers(data_dir), 1u);
  EXPECT_EQ(names_in(documents_dir(data_dir)), std::set<std::string>{stored});
  fs::remove_all(root);
}

}  // namespace
}  // namespace stackmere::repo
