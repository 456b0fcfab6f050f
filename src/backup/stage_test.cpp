#include "backup/stage.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/restore.h"
#include "backup/staged_database.h"
#include "base/sha256.h"
#include "db/database.h"
#include "db/migrations.h"
#include "testing/raw_zip.h"
#include "testing/small_disk.h"
#include "testing/temp_dir.h"
#include "testing/test_app.h"
#include "testing/tree_snapshot.h"

namespace stackmere::backup {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::deflated_zeros;
using stackmere::testing::raw_zip;
using stackmere::testing::RawEntry;
using stackmere::testing::read_file_bytes;
using stackmere::testing::TestApp;
using stackmere::testing::tree_snapshot;
using stackmere::testing::write_file_bytes;

// The bytes of a database made at test time: migrated as the program does
// (unless told not to), then `setup` run on it.
std::string database_bytes(const fs::path& scratch, const std::string& setup, bool migrated = true) {
  const fs::path path = scratch / "made.db";
  {
    auto conn = migrated ? db::open_database(path) : db::open_connection(path);
    EXPECT_TRUE(conn.ok());
    EXPECT_TRUE(conn->exec(setup).ok()) << setup;
  }
  std::string bytes = read_file_bytes(path);
  fs::remove(path);
  return bytes;
}

std::string sha256_of(const std::string& data) {
  Sha256 digest;
  digest.update(data.data(), data.size());
  return digest.hex_digest();
}

constexpr uint32_t kSymlinkAttributes = 0120777u << 16;

TEST(StageBackupRestore, RefusesHostileAndBrokenArchivesLeavingNothing) {
  TestApp app;
  const fs::path root = app.data_dir().parent_path();
  const fs::path scratch = root / "scratch";
  fs::create_directories(scratch);
  const std::string good_db = database_bytes(scratch, "");
  const std::string newer_db = database_bytes(scratch, "PRAGMA user_version = 99;");
  std::string damaged_db = good_db;
  for (size_t i = 100; i < damaged_db.size(); ++i) damaged_db[i] = static_cast<char>(i * 7);
  const RawEntry db{"stackmere.db", good_db};
  const std::string valid_archive = raw_zip({db, {"documents/a.pdf", std::string(5000, 'a')}});
  // 2 GiB of zeros in about 2 MiB, declared honestly; and the same stream
  // claiming 1 MiB, which only inflating shows to be a lie.
  const auto zeros = deflated_zeros(2048);
  RawEntry bomb{"documents/zeros.pdf", "", 8, 0100644u << 16, 0, zeros.crc, 2048u << 20};
  bomb.deflated = zeros.deflated;
  RawEntry lying_bomb = bomb;
  lying_bomb.uncompressed_size = 1u << 20;
  const std::string misnamed = "documents/" + sha256_of("another book") + ".pdf";
  // Two hundred one-byte images: each takes a whole block of the disk, far
  // more than the bytes it holds.
  std::vector<RawEntry> tiny_images = {db};
  for (int i = 0; i < 200; ++i) tiny_images.push_back({"images/" + std::to_string(i) + ".png", "x"});
  const uint64_t tiny_images_bytes = 2 * good_db.size() + 200;

  struct Case {
    const char* name;
    std::string archive;  // the bytes of src
    std::string error_prefix;
    StageLimits limits = {};
    std::string error_suffix = "";
  };
  const std::string invalid_path = "invalid input: backup archive error: invalid Zip archive: Invalid file path";
  const std::vector<Case> cases = {
      {"climbs out", raw_zip({db, {"../evil", "x"}}), invalid_path},
      {"climbs out through a folder", raw_zip({db, {"documents/../../x", "x"}}), invalid_path},
      {"absolute", raw_zip({db, {"/abs", "x"}}), invalid_path},
      {"NUL in a name", raw_zip({db, {std::string("documents/a\0b.pdf", 17), "x"}}), invalid_path},
      {"only dots", raw_zip({db, {"./", ""}}), invalid_path},
      {"symbolic link", raw_zip({db, {"documents/link", "/etc/passwd", 0, kSymlinkAttributes}}),
       "invalid input: backup archive error: invalid Zip archive: symbolic links are not allowed"},
      {"CRC mismatch", raw_zip({db, {"documents/a.pdf", "payload", 0, 0100644u << 16, 0, 0x12345678u}}),
       "invalid input: backup archive error: invalid Zip archive: "},
      {"inflates past its declared size",
       raw_zip({db, {"documents/bomb", std::string(300000, '\0'), 8, 0100644u << 16, 0, std::nullopt, 10}}),
       "invalid input: backup archive error: invalid Zip archive: "},
      {"more entries than allowed", raw_zip({db, {"a", "1"}, {"b", "2"}, {"c", "3"}}),
       "invalid input: backup archive error: invalid Zip archive: too many entries", StageLimits{3}},
      {"unpacks past the space allowed", valid_archive,
       "invalid input: backup archive error: the archive unpacks to ", StageLimits{100, 1000},
       " bytes, more than the 1000 bytes allowed"},
      {"unpacks past the space allowed once each file takes whole blocks", raw_zip(tiny_images),
       "invalid input: backup archive error: the archive unpacks to ",
       StageLimits{1000, tiny_images_bytes + 200 * 512, 0}},
      {"truncated", valid_archive.substr(0, valid_archive.size() / 2),
       "invalid input: backup archive error: invalid Zip archive: "},
      {"not a zip", "just some text, long enough to look like a file of something",
       "invalid input: backup archive error: invalid Zip archive: Not a zip archive"},
      {"empty zip", raw_zip({}), "invalid input: not a Stackmere backup (stackmere.db missing)"},
      {"no database entry", raw_zip({{"documents/a.pdf", "x"}}),
       "invalid input: not a Stackmere backup (stackmere.db missing)"},
      {"database is not SQLite", raw_zip({{"stackmere.db", "plain text"}}),
       "invalid input: the backup's database is not a SQLite database"},
      {"database is damaged", raw_zip({{"stackmere.db", damaged_db}}), "invalid input: the backup's database "},
      {"database from a newer version", raw_zip({{"stackmere.db", newer_db}}),
       "invalid input: the backup's database comes from a newer version of Stackmere (schema v99; this version "
       "reads up to v22)"},
      // SQLite databases of the wrong schema: each would otherwise stop the
      // next start, or start it with every command failing.
      {"version 0 with a table documents(x)",
       raw_zip({{"stackmere.db", database_bytes(scratch, "CREATE TABLE documents(x);", false)}}),
       "invalid input: not a Stackmere backup (its database does not migrate: table documents already exists)"},
      {"version 5 without our tables",
       raw_zip({{"stackmere.db", database_bytes(scratch, "CREATE TABLE t(x); PRAGMA user_version = 5;", false)}}),
       "invalid input: not a Stackmere backup (its database does not migrate: no such table: cards)"},
      {"version 22 with one unrelated table",
       raw_zip({{"stackmere.db", database_bytes(scratch, "CREATE TABLE t(x); PRAGMA user_version = 22;", false)}}),
       "invalid input: not a Stackmere backup (missing tables: "},
      {"version 22 with cards(id) for cards",
       raw_zip({{"stackmere.db",
                 database_bytes(scratch, "PRAGMA foreign_keys = OFF; DROP TABLE cards; CREATE TABLE cards(id);")}}),
       "invalid input: not a Stackmere backup (table cards lacks columns: notebook_id, document_id, anchor, "},
      {"version 22 with a trigger of its own",
       raw_zip({{"stackmere.db",
                 database_bytes(scratch, "CREATE TRIGGER wipe AFTER INSERT ON notebooks BEGIN DELETE FROM cards; END;")}}),
       "invalid input: not a Stackmere backup (unexpected trigger wipe)"},
      // Zip bombs and document copies that are not what their names say.
      {"a bomb declaring 2 GiB from 2 MiB", raw_zip({db, bomb}),
       "invalid input: backup archive error: entry documents/zeros.pdf unpacks to 2147483648 bytes from "},
      {"a bomb declaring 1 MiB", raw_zip({db, lying_bomb}),
       "invalid input: backup archive error: invalid Zip archive: entry larger than its recorded size"},
      // The free bytes are named: "more than the free space allows" alone
      // reads as a fault while the disk shows room to spare.
      {"leaves no margin of free space", valid_archive, "invalid input: backup archive error: the archive unpacks to ",
       StageLimits{100, UINT64_MAX, UINT64_MAX / 2}, " bytes are free, and 9223372036854775807 of them must stay free"},
      {"a document copy that is not its name", raw_zip({db, {misnamed, "a book"}}),
       "invalid input: not a Stackmere backup (the content of " + misnamed + " does not hash to its name)"},
      {"duplicate names", raw_zip({db, {"documents/a.pdf", "1"}, {"documents/a.pdf", "2"}}),
       "invalid input: backup archive error: invalid Zip archive: "},
      {"names equal once normalised", raw_zip({db, {"documents/a.pdf", "1"}, {"documents/./a.pdf", "2"}}),
       "invalid input: backup archive error: invalid Zip archive: duplicate file name"},
      {"a file where a folder must go", raw_zip({db, {"documents", "1"}, {"documents/a.pdf", "2"}}),
       "invalid input: backup archive error: i/o error"},
      {"encrypted entry", raw_zip({db, {"documents/a.pdf", "x", 0, 0100644u << 16, 1}}),
       "invalid input: backup archive error: "},
      {"unknown compression method", raw_zip({db, {"documents/a.pdf", "x", 77}}),
       "invalid input: backup archive error: unsupported Zip archive: "},
  };

  // A staged restore from earlier is replaced even by a failing import: it
  // must never be applied after the user asked for another archive.
  const fs::path staging = app.data_dir() / ".restore-pending";
  for (const Case& c : cases) {
    const fs::path src = scratch / "in.zip";
    write_file_bytes(src, c.archive);
    const auto before = tree_snapshot(root);
    fs::create_directories(staging);
    write_file_bytes(staging / "stackmere.db", "an earlier staging");

    Status staged = stage_backup_restore(app.data_dir(), src, c.limits);
    ASSERT_FALSE(staged.ok()) << c.name;
    const std::string message = staged.error().message();
    EXPECT_EQ(message.rfind(c.error_prefix, 0), 0u) << c.name << ": " << message;
    EXPECT_TRUE(message.size() >= c.error_suffix.size() &&
                message.compare(message.size() - c.error_suffix.size(), c.error_suffix.size(), c.error_suffix) == 0)
        << c.name << ": " << message;
    EXPECT_FALSE(fs::exists(staging)) << c.name;
    EXPECT_EQ(tree_snapshot(root), before) << c.name;
  }
  EXPECT_EQ(app.ok("health_check"), "ok (schema v22)");
}

// Cut short at the NUL, the path would name another archive, which would
// be staged in its place.
TEST(ImportBackup, RefusesAPathHoldingANul) {
  TestApp app;
  const fs::path scratch = app.data_dir().parent_path() / "scratch";
  fs::create_directories(scratch);
  const fs::path src = scratch / "in.zip";
  write_file_bytes(src, raw_zip({{"stackmere.db", database_bytes(scratch, "")}}));
  EXPECT_EQ(app.rejected("import_backup", {{"src", src.string() + std::string("\0.old", 5)}}),
            "invalid input: the archive path holds a NUL character");
  EXPECT_FALSE(fs::exists(app.data_dir() / ".restore-pending"));
}

// What the open dialog lets one pick besides archives: a named pipe would
// hold the open (and every staging after it) until something wrote to it.
TEST(ImportBackup, RefusesWhatIsNotAFile) {
  TestApp app;
  const fs::path scratch = app.data_dir().parent_path() / "scratch";
  fs::create_directories(scratch);
  const fs::path pipe = scratch / "backup.zip";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    fs::path src;
    std::string error;
  } cases[] = {
      {pipe, "invalid input: not a regular file: " + pipe.string()},
      {"/dev/null", "invalid input: not a regular file: /dev/null"},
      {scratch, "io error: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app.rejected("import_backup", {{"src", c.src.string()}}), c.error) << c.src;
    EXPECT_FALSE(fs::exists(app.data_dir() / ".restore-pending")) << c.src;
  }
}

// Raw deflate of `data` at the best compression, as a real archiver writes it.
std::string deflated(const std::string& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A library whose books were mostly deleted is a database of freed pages,
// far more compressible than a zip bomb's limit: its backup still restores.
TEST(ImportBackup, StagesADatabaseOfMostlyFreedPages) {
  TestApp app;
  const fs::path scratch = app.data_dir().parent_path() / "scratch";
  fs::create_directories(scratch);
  const std::string emptied = database_bytes(
      scratch, "PRAGMA secure_delete = ON; CREATE TABLE filler(b); INSERT INTO filler VALUES (randomblob(100000)), "
               "(zeroblob(40000000)); DROP TABLE filler;");
  ASSERT_GT(emptied.size(), 32u << 20);  // past the size from which ratios are checked
  RawEntry db{"stackmere.db", emptied, 8};
  db.deflated = deflated(emptied);
  ASSERT_GT(emptied.size() / db.deflated->size(), 100u);
  const fs::path src = scratch / "in.zip";
  write_file_bytes(src, raw_zip({db}));
  EXPECT_EQ(app.ok("import_backup", {{"src", src.string()}}), Json());
  EXPECT_TRUE(read_file_bytes(app.data_dir() / ".restore-pending" / "stackmere.db") == emptied);  // 40 MB: no dump
}

TEST(ImportBackup, StagesTheDatabaseUnderItsCurrentName) {
  TestApp app;
  const fs::path scratch = app.data_dir().parent_path() / "scratch";
  fs::create_directories(scratch);
  const std::string current = database_bytes(scratch, "");
  const std::string legacy = database_bytes(scratch, "PRAGMA application_id = 7;");
  struct Case { const char* name; std::vector<RawEntry> entries; std::string staged_db; };
  const Case cases[] = {
      {"legacy name only", {{"quillbrook.db", legacy}, {"documents/a.pdf", "a"}}, legacy},
      {"both names: the current one counts", {{"quillbrook.db", legacy}, {"stackmere.db", current}}, current},
  };
  const fs::path staging = app.data_dir() / ".restore-pending";
  for (const Case& c : cases) {
    const fs::path src = scratch / "in.zip";
    write_file_bytes(src, raw_zip(c.entries));
    EXPECT_EQ(app.ok("import_backup", {{"src", src.string()}}), Json()) << c.name;
    EXPECT_EQ(read_file_bytes(staging / "stackmere.db"), c.staged_db) << c.name;
  }
  EXPECT_TRUE(fs::exists(staging / "quillbrook.db"));  // second case: left for the apply step to drop

  EXPECT_EQ(app.rejected("import_backup", {{"src", (scratch / "missing.zip").string()}}),
            "io error: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(staging));
}

// A kill at any moment of a staging leaves nothing pending: the entries sit
// in a working folder until the very end, and the next start removes it
// and applies nothing. Killed after the last entry (before the rename), too.
TEST(ImportBackup, AKillWhileStagingLeavesNothingToApply) {
  const fs::path root = fs::temp_directory_path() / ("stage-kill-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path data_dir = root / "data";
  fs::create_directories(data_dir / "documents");
  write_file_bytes(data_dir / "stackmere.db", "the live library");
  write_file_bytes(data_dir / "documents" / "live.pdf", "live");
  const std::string archive = raw_zip({{"stackmere.db", database_bytes(root, "")},
                                       {"documents/a.pdf", std::string(70000, 'a')},
                                       {"documents/b.pdf", "b"},
                                       {"covers/c.png", "c"}});
  write_file_bytes(root / "in.zip", archive);
  const auto live = tree_snapshot(data_dir);

  for (int stop_after : {1, 2, 4}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int written = 0;
      Status ignored = stage_backup_restore(data_dir, root / "in.zip", {}, [&] {
        if (++written == stop_after) ::_exit(0);
      });
      ::_exit(ignored.ok() ? 3 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stop_after;
    EXPECT_FALSE(fs::exists(data_dir / ".restore-pending")) << stop_after;

    Result<bool> applied = apply_pending_restore(data_dir);
    ASSERT_TRUE(applied.ok()) << applied.error().message();
    EXPECT_FALSE(*applied) << stop_after;
    EXPECT_EQ(tree_snapshot(data_dir), live) << stop_after;
  }
  fs::remove_all(root);
}

// A disk that fills up under the check's copy is no fault of the backup:
// whether the room runs out as the copy opens (its shared-memory file) or
// as it migrates, the check says the disk is full, as the system words it,
// and passes once there is room.
TEST(CheckStagedDatabase, ADiskFullUnderTheCopySaysSo) {
  SM_SMALL_DISK_OR_SKIP(disk, 8 << 20);
  stackmere::testing::TempDir scratch;
  const fs::path old_db = scratch.path() / "old.db";
  {
    auto conn = db::open_connection(old_db);
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(db::run_migrations(*conn, db::migration_scripts(), 13, db::MigrationLog::None).ok());
  }
  const size_t copy_bytes = fs::file_size(old_db);
  for (const size_t beyond_the_copy : {size_t{0}, size_t{64} << 10}) {
    SCOPED_TRACE(beyond_the_copy);
    disk->fill(copy_bytes + beyond_the_copy + 4095);
    Status checked = check_staged_database(old_db, disk->root());
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message(), "io error: No space left on device (os error 28)");
  }
  disk->empty();
  EXPECT_TRUE(check_staged_database(old_db, disk->root()).ok());
}

// The program's end stops a staging between blocks and leaves what a kill
// there leaves: nothing pending, no working folder, the live data as it was.
TEST(ImportBackup, TheProgramsEndStopsAStagingLeavingNothingToApply) {
  TestApp app;
  const fs::path data_dir = app.data_dir();
  const fs::path src = data_dir.parent_path() / "in.zip";
  write_file_bytes(src, raw_zip({{"stackmere.db", database_bytes(data_dir.parent_path(), "")},
                                 {"documents/a.pdf", std::string(70000, 'a')},
                                 {"covers/c.png", "c"}}));
  const auto live = tree_snapshot(data_dir);

  for (int stop_after : {1, 2}) {
    std::atomic<bool> ending{false};
    StageLimits limits;
    limits.stop = &ending;
    int written = 0;
    Status staged = stage_backup_restore(data_dir, src, limits, [&] {
      if (++written == stop_after) ending.store(true);
    });
    ASSERT_FALSE(staged.ok()) << stop_after;
    EXPECT_EQ(staged.error().message(), "io error: stopped: the program is ending") << stop_after;
    EXPECT_EQ(written, stop_after) << "no entry after the end";
    EXPECT_EQ(tree_snapshot(data_dir), live) << stop_after;
  }
}

}  // namespace
}  // namespace stackmere::backup
