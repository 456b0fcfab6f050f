#include "repo/document_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "repo/excerpt_images.h"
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

// What a killed excerpt-image save and a killed settings save leave (each a
// whole-file write's hidden working file beside its target) goes at start;
// the images and the settings file stay.
TEST(DocumentFiles, TheSweepTakesAbandonedImageAndSettingsWrites) {
  const fs::path root = fs::temp_directory_path() / ("write-leftovers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path data_dir = root / "data";
  const fs::path images = data_dir / kImagesFolder;
  fs::create_directories(images);
  const std::string image = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.png";
  write_file_bytes(images / image, "an image");
  write_file_bytes(images / ("." + image + ".0190a1b2-0000-7000-8000-000000000000.tmp"), "half an image");
  write_file_bytes(data_dir / "llm.json", "{}");
  write_file_bytes(data_dir / ".llm.json.0190a1b2-0000-7000-8000-000000000001.tmp", "{\"chat");

  EXPECT_EQ(sweep_write_leftovers(data_dir), 2u);
  EXPECT_EQ(names_in(images), std::set<std::string>{image});
  EXPECT_EQ(names_in(data_dir), (std::set<std::string>{"images", "llm.json"}));
  fs::remove_all(root);
}

// A staged copy hands the sink every byte once, in order, and leaves only
// what was placed: a dropped copy, a copy whose name is already taken and a
// copy from a source that cannot be read leave no temporary file.
TEST(DocumentFiles, StagedCopiesFeedTheSinkAndLeaveOnlyWhatIsPlaced) {
  const fs::path root = fs::temp_directory_path() / ("staged-copy-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "documents";
  fs::create_directories(folder);
  std::string content;
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) content += static_cast<char>('a' + i % 23);  // several blocks
  write_file_bytes(root / "source.pdf", content);
  auto read_back = [](const fs::path& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    if (f != nullptr) std::fclose(f);
    return out;
  };

  std::string seen;
  auto sink = [&](const uint8_t* data, size_t size) -> Status {
    seen.append(reinterpret_cast<const char*>(data), size);
    return {};
  };
  {
    auto dropped = stage_copy(root / "source.pdf", folder, sink);
    ASSERT_TRUE(dropped.ok()) << dropped.error().message();
    EXPECT_EQ(seen, content);
    EXPECT_EQ(names_in(folder).size(), 1u);  // the temporary file, until dropped
  }
  EXPECT_TRUE(names_in(folder).empty());

  auto placed = stage_copy(root / "source.pdf", folder, sink);
  ASSERT_TRUE(placed.ok());
  ASSERT_TRUE((*placed)->place(folder / "stored.pdf").ok());
  placed->reset();
  EXPECT_EQ(names_in(folder), std::set<std::string>{"stored.pdf"});
  EXPECT_EQ(read_back(folder / "stored.pdf"), content);

  write_file_bytes(root / "other.pdf", "other content");
  auto taken = stage_copy(root / "other.pdf", folder, sink);
  ASSERT_TRUE(taken.ok());
  EXPECT_TRUE((*taken)->place(folder / "stored.pdf").ok());  // the existing file wins
  taken->reset();
  EXPECT_EQ(names_in(folder), std::set<std::string>{"stored.pdf"});
  EXPECT_EQ(read_back(folder / "stored.pdf"), content);

  // A sink that refuses what it is handed stops the copy with its error.
  auto refused = stage_copy(root / "other.pdf", folder, [](const uint8_t*, size_t) -> Status {
    return AppError::invalid_input("not this one");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "invalid input: not this one");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"stored.pdf"});

  auto missing = stage_copy(root / "absent.pdf", folder, sink);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"stored.pdf"});
  fs::remove_all(root);
}

}  // namespace
}  // namespace stackmere::repo
