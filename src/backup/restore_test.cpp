#include "backup/restore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/log.h"
#include "testing/raw_zip.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::read_file_bytes;
using stackmere::testing::write_file_bytes;

const std::string kHeader("SQLite format 3\0", 16);

struct Dir {
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "stackmere-restore-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Dir() { fs::remove_all(path); }
  fs::path path;
};

// A live library (database with its log and shared memory, one document)
// and, when asked, a staged restore beside it.
void make_live(const fs::path& dir) {
  write_file_bytes(dir / "stackmere.db", kHeader + "live");
  write_file_bytes(dir / "stackmere.db-wal", "live wal");
  write_file_bytes(dir / "stackmere.db-shm", "live shm");
  fs::create_directories(dir / "documents");
  write_file_bytes(dir / "documents" / "kept.pdf", "live only");
  write_file_bytes(dir / "documents" / "same.pdf", "live version");
}

void make_staged(const fs::path& dir, const std::string& db_bytes = kHeader + "staged") {
  const fs::path staging = dir / ".restore-pending";
  fs::create_directories(staging / "documents" / "sub");
  fs::create_directories(staging / "images");
  write_file_bytes(staging / "stackmere.db", db_bytes);
  write_file_bytes(staging / "documents" / "same.pdf", "backup version");
  write_file_bytes(staging / "documents" / "new.pdf", "backup only");
  write_file_bytes(staging / "documents" / "sub" / "deep.pdf", "too deep");
  write_file_bytes(staging / "images" / "a.png", "image");
  write_file_bytes(staging / "notes.txt", "stray");
}

bool live_untouched(const fs::path& dir) {
  return read_file_bytes(dir / "stackmere.db") == kHeader + "live" &&
         read_file_bytes(dir / "stackmere.db-wal") == "live wal" &&
         read_file_bytes(dir / "stackmere.db-shm") == "live shm" &&
         read_file_bytes(dir / "documents" / "same.pdf") == "live version" && !fs::exists(dir / "images");
}

TEST(ApplyPendingRestore, NothingPendingChangesNothing) {
  for (bool with_folder : {false, true}) {
    Dir d;
    make_live(d.path);
    if (with_folder) {
      fs::create_directories(d.path / ".restore-pending" / "documents");
      write_file_bytes(d.path / ".restore-pending" / "documents" / "a.pdf", "x");
    }
    Result<bool> answer = apply_pending_restore(d.path);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(live_untouched(d.path));
    EXPECT_EQ(fs::exists(d.path / ".restore-pending" / "documents" / "a.pdf"), with_folder);
  }
}

TEST(ApplyPendingRestore, ReplacesTheDatabaseAndJoinsTheFolders) {
  Dir d;
  make_live(d.path);
  make_staged(d.path);
  log::Capture capture;
  Result<bool> answer = apply_pending_restore(d.path);
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_TRUE(*answer);

  EXPECT_EQ(read_file_bytes(d.path / "stackmere.db"), kHeader + "staged");
  EXPECT_FALSE(fs::exists(d.path / "stackmere.db-wal"));
  EXPECT_FALSE(fs::exists(d.path / "stackmere.db-shm"));
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "same.pdf"), "backup version");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "new.pdf"), "backup only");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "kept.pdf"), "live only");
  EXPECT_EQ(read_file_bytes(d.path / "images" / "a.png"), "image");
  EXPECT_FALSE(fs::exists(d.path / "documents" / "sub"));
  EXPECT_FALSE(fs::exists(d.path / "notes.txt"));
  EXPECT_FALSE(fs::exists(d.path / ".restore-pending"));
  for (const char* name : {"stackmere.db", "stackmere.db-wal", "stackmere.db-shm"}) {
    EXPECT_FALSE(fs::exists(d.path / (std::string(name) + ".before-restore"))) << name;
  }
  EXPECT_EQ(capture.texts("app_lib::backup"), std::vector<std::string>{"backup restore applied"});

  Result<bool> again = apply_pending_restore(d.path);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
}

TEST(ApplyPendingRestore, FailuresBeforeTheSwapKeepTheLiveDatabase) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // before the call
    std::function<void(const fs::path&)> in_the_way;  // after the live files are set aside
    std::string error_prefix;
    bool live_back_in_place;
  };
  const Case cases[] = {
      {"the staged file is not a database", [](const fs::path& d) { make_staged(d, "not sqlite at all"); }, {},
       "invalid input: the staged database is not a SQLite database", true},
      {"setting aside the -shm fails after the database and -wal moved",
       [](const fs::path& d) {
         make_staged(d);
         fs::create_directories(d / "stackmere.db-shm.before-restore" / "occupied");
       },
       {}, "io error: ", true},
      {"the staged database vanishes: neither move nor copy works", [](const fs::path& d) { make_staged(d); },
       [](const fs::path& d) { fs::remove(d / ".restore-pending" / "stackmere.db"); }, "io error: ", true},
      {"a directory takes the live name: the set-aside files are kept and named",
       [](const fs::path& d) { make_staged(d); },
       [](const fs::path& d) { fs::create_directories(d / "stackmere.db" / "occupied"); }, "io error: ", false},
  };
  for (const Case& c : cases) {
    Dir d;
    make_live(d.path);
    c.prepare(d.path);
    log::Capture capture;
    Result<bool> answer =
        apply_pending_restore(d.path, [&] { if (c.in_the_way) c.in_the_way(d.path); });
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message().rfind(c.error_prefix, 0), 0u) << c.name << ": " << answer.error().message();
    EXPECT_TRUE(capture.texts("app_lib::backup").empty()) << c.name;
    if (c.live_back_in_place) {
      EXPECT_TRUE(live_untouched(d.path)) << c.name;
      EXPECT_FALSE(fs::exists(d.path / "stackmere.db.before-restore")) << c.name;
    } else {
      EXPECT_NE(answer.error().message().find("stackmere.db.before-restore"), std::string::npos) << c.name;
      EXPECT_EQ(read_file_bytes(d.path / "stackmere.db.before-restore"), kHeader + "live") << c.name;
      EXPECT_EQ(read_file_bytes(d.path / "stackmere.db-wal.before-restore"), "live wal") << c.name;
    }
    EXPECT_EQ(read_file_bytes(d.path / "documents" / "same.pdf"), "live version") << c.name;
    EXPECT_TRUE(fs::exists(d.path / ".restore-pending" / "documents" / "new.pdf")) << c.name;
  }
}

TEST(ApplyPendingRestore, AFolderFailureAfterTheSwapNeverAppliesTheDatabaseTwice) {
  Dir d;
  make_live(d.path);
  make_staged(d.path);
  write_file_bytes(d.path / "images", "a file where the folder belongs");

  Result<bool> answer = apply_pending_restore(d.path);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message().rfind("io error: ", 0), 0u) << answer.error().message();
  EXPECT_EQ(read_file_bytes(d.path / "stackmere.db"), kHeader + "staged");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "new.pdf"), "backup only");
  EXPECT_FALSE(fs::exists(d.path / ".restore-pending" / "stackmere.db"));

  Result<bool> again = apply_pending_restore(d.path);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
}

}  // namespace
}  // namespace stackmere
