/*
 * Drives apply_pending_restore over throwaway data folders and checks what it answers, logs and
 * leaves on disk. A test makes a Dir, fills it with make_live and, where a restore is wanted,
 * make_staged, then runs the apply in its own process or, through apply_until, in a forked child
 * that exits at a chosen RestoreStep. After such an exit the parent's call plays the next start,
 * and it learns of the earlier one only through the files in the folder. The live database is a
 * few fake bytes while the default staged one is real, so live_untouched compares bytes and
 * live_marker queries the title.
 */
#include "backup/restore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/log.h"
#include "base/working_files.h"
#include "db/database.h"
#include "testing/raw_zip.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::read_file_bytes;
using stackmere::testing::write_file_bytes;

// The explicit length keeps the closing NUL: 15 characters and the NUL make the 16 bytes a SQLite
// file begins with. Built from the literal alone, the string would stop at the NUL and be one byte
// short.
const std::string kHeader("SQLite format 3\0", 16);

// A fresh temporary folder that lives as long as the object. Don't copy one: the first copy to go
// would remove the folder under the other.
struct Dir {
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "stackmere-restore-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
    // string that ends in them.
    path = mkdtemp(pattern.data());
  }
  ~Dir() { fs::remove_all(path); }
  fs::path path;
};

// A real database, migrated, whose one notebook is titled `marker`; `then`
// runs on it last.
std::string library_db(const std::string& marker, const std::string& then = "") {
  Dir scratch;
  const fs::path path = scratch.path / "made.db";
  {
    // The inner block closes the connection before the bytes are read. Only the main file is
    // returned, so rows still sitting in a write-ahead log would be missing from it.
    auto conn = db::open_database(path);
    // EXPECT and not ASSERT, because gtest's ASSERT macros leave with a plain return and this
    // function has to return a string.
    EXPECT_TRUE(conn.ok());
    // `marker` is pasted into the SQL as it stands, so it must hold no single quote, and `then`
    // must be complete statements since it follows the semicolon.
    EXPECT_TRUE(conn->exec("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('n', '" + marker +
                           "', 0, 0);" + then)
                    .ok());
  }
  return read_file_bytes(path);
}

// A database of the right kind that the program cannot migrate: version 5
// and not one of the tables the later scripts change.
std::string unmigratable_db() {
  Dir scratch;
  const fs::path path = scratch.path / "made.db";
  {
    auto conn = db::open_connection(path);
    EXPECT_TRUE(conn.ok());
    // Writing the version also makes SQLite write its first page, so the file is a valid database
    // with no tables and not an empty file.
    EXPECT_TRUE(conn->exec("PRAGMA user_version = 5").ok());
  }
  return read_file_bytes(path);
}

// The title of the one notebook of the live database.
std::string live_marker(const fs::path& dir) {
  auto conn = db::open_connection(dir / "stackmere.db");
  // Failures come back as text in parentheses, which equals no marker used here, so the caller's
  // EXPECT_EQ fails and prints the reason.
  if (!conn.ok()) return "(does not open: " + conn.error().message() + ")";
  auto row = conn->prepare("SELECT title FROM notebooks");
  if (!row.ok() || !row->step().ok()) return "(no notebook)";
  return row->get_text(0);
}

// A live library (database with its log and shared memory, one document)
// and, when asked, a staged restore beside it.
void make_live(const fs::path& dir) {
  // Header and one word: enough to look like SQLite by its first bytes, but it cannot be opened.
  // live_marker therefore gives a title only once a real database has taken its place.
  write_file_bytes(dir / "stackmere.db", kHeader + "live");
  write_file_bytes(dir / "stackmere.db-wal", "live wal");
  write_file_bytes(dir / "stackmere.db-shm", "live shm");
  // No images folder is made, so live_untouched can take the presence of one as a trace of the
  // restore.
  fs::create_directories(dir / "documents");
  write_file_bytes(dir / "documents" / "kept.pdf", "live only");
  write_file_bytes(dir / "documents" / "same.pdf", "live version");
}

void make_staged(const fs::path& dir, const std::string& db_bytes = library_db("staged")) {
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

// Runs the apply in a child process that ends at once, as a kill would,
// when `stop` answers true for a step. Unless `may_finish`, the step must
// come.
void apply_until(const fs::path& dir, const std::function<bool(RestoreStep)>& stop, bool may_finish = false) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves by _exit on both paths, so no destructor runs in it; the caller's Dir,
    // copied by the fork, would otherwise delete the folder the parent goes on to check. Exit code
    // 0 means the chosen step came, 3 that the apply finished first, 4 that it failed first.
    Result<bool> ignored = apply_pending_restore(dir, [&](RestoreStep step) {
      if (stop(step)) ::_exit(0);
    });
    ::_exit(ignored.ok() ? 3 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal fails here even with `may_finish`. The ASSERT returns only from this
  // helper, so callers must look at HasFatalFailure themselves.
  ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || may_finish))
      << "the apply ended before the chosen step";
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
    // A pending folder without a stackmere.db does not count as a restore: the answer is false and
    // the folder stays as it was.
    if (with_folder) {
      fs::create_directories(d.path / ".restore-pending" / "documents");
      write_file_bytes(d.path / ".restore-pending" / "documents" / "a.pdf", "x");
    }
    Result<bool> answer = apply_pending_restore(d.path);
    // gtest evaluates the streamed text only when the assertion fails, so error() is not called on
    // a good result.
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

  // Checked before live_marker opens the database, since a connection may create these two files
  // itself.
  EXPECT_FALSE(fs::exists(d.path / "stackmere.db-wal"));
  EXPECT_FALSE(fs::exists(d.path / "stackmere.db-shm"));
  EXPECT_EQ(live_marker(d.path), "staged");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "same.pdf"), "backup version");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "new.pdf"), "backup only");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "kept.pdf"), "live only");
  EXPECT_EQ(read_file_bytes(d.path / "images" / "a.png"), "image");
  // Only files directly inside documents and images are joined; a nested folder and a stray file
  // at the top are dropped with the staging.
  EXPECT_FALSE(fs::exists(d.path / "documents" / "sub"));
  EXPECT_FALSE(fs::exists(d.path / "notes.txt"));
  for (const char* left : {".restore-pending", ".restore-applying", ".restore-set-aside", ".restore-putting-back",
                           ".restore-work-old-library"}) {
    EXPECT_FALSE(fs::exists(d.path / left)) << left;
  }
  EXPECT_EQ(capture.texts("app_lib::backup"), std::vector<std::string>{"backup restore applied"});

  Result<bool> again = apply_pending_restore(d.path);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
}

TEST(ApplyPendingRestore, FailuresBeforeTheSwapKeepTheLiveLibraryAndThePendingRestore) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;     // before the call
    std::function<void(const fs::path&)> in_the_way;  // once the live database and its logs are aside
  };
  const Case cases[] = {
      {"the set-aside folder cannot be made",
       [](const fs::path& d) {
         // A plain file under the name of the set-aside folder makes creating that folder fail.
         make_staged(d);
         write_file_bytes(d / ".restore-set-aside", "a file where the folder goes");
       },
       {}},
      {"the staged database vanishes: neither move nor copy works", [](const fs::path& d) { make_staged(d); },
       [](const fs::path& d) { fs::remove(d / ".restore-applying" / "stackmere.db"); }},
  };
  for (const Case& c : cases) {
    Dir d;
    make_live(d.path);
    c.prepare(d.path);
    log::Capture capture;
    Result<bool> answer = apply_pending_restore(d.path, [&](RestoreStep step) {
      // The first case leaves `in_the_way` empty, and calling an empty std::function throws.
      if (step == RestoreStep::OldSetAside && c.in_the_way) c.in_the_way(d.path);
    });
    ASSERT_FALSE(answer.ok()) << c.name;
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with the prefix.
    EXPECT_EQ(answer.error().message().rfind("io error: ", 0), 0u) << c.name << ": " << answer.error().message();
    EXPECT_TRUE(capture.texts("app_lib::backup").empty()) << c.name;
    EXPECT_TRUE(live_untouched(d.path)) << c.name;
    EXPECT_TRUE(fs::exists(d.path / ".restore-pending" / "documents" / "new.pdf")) << c.name;
    EXPECT_FALSE(fs::exists(d.path / ".restore-applying")) << c.name;
    // Asks for a directory and not for existence, because the first case's blocking file may still
    // be there.
    EXPECT_FALSE(fs::is_directory(d.path / ".restore-set-aside")) << c.name;
  }
}

// A staged database that is no database, or that does not open, migrate or
// hold what the program needs: the old library comes back whole, the
// backup is discarded, and the answer says why. The same after a kill at
// any step of the way.
TEST(ApplyPendingRestore, ARestoredDatabaseThatFailsIsPutBackAndDiscarded) {
  struct Case {
    const char* name;
    std::string staged_db;
    std::string error_prefix;
    bool begins = true;  // gets as far as setting the old database aside
  };
  const std::string put_back = "invalid input: the restored database ";
  // The cases fail ever later: no SQLite header; a header followed by 5000 junk bytes, refused on
  // opening; a valid file whose migration misses a table; a fully migrated one whose cards table
  // is remade with only an id. Foreign keys are switched off there so that dropping the table runs
  // into no references.
  const Case cases[] = {
      {"not a database", "not sqlite at all",
       "invalid input: the staged database is not a SQLite database; the restore was not applied and was discarded",
       false},
      {"SQLite header, then garbage", kHeader + std::string(5000, 'x'), put_back + "does not open (database error: "},
      {"cannot migrate", unmigratable_db(), put_back + "does not open (database error: no such table: "},
      {"migrates, lacks a table's columns",
       library_db("staged", "PRAGMA foreign_keys = OFF; DROP TABLE cards; CREATE TABLE cards(id);"),
       put_back + "lacks what the program needs (table cards lacks columns: notebook_id, "},
  };
  struct Kill {
    const char* name;
    std::optional<RestoreStep> step;
  };
  const Kill kills[] = {{"no kill", std::nullopt},
                        {"killed with the old one aside", RestoreStep::OldSetAside},
                        {"killed with the staged one in place", RestoreStep::DatabaseInPlace},
                        {"killed while putting back", RestoreStep::PuttingBack}};
  for (const Case& c : cases) {
    for (const Kill& k : kills) {
      // A file without the header is refused before the first step, so a kill would wait for a
      // step that never comes. Of the 4 times 4 combinations 3 are skipped, leaving 13.
      if (k.step && !c.begins) continue;
      const std::string name = std::string(c.name) + ", " + k.name;
      Dir d;
      make_live(d.path);
      make_staged(d.path, c.staged_db);
      if (k.step) {
        apply_until(d.path, [&](RestoreStep step) { return step == *k.step; });
        if (::testing::Test::HasFatalFailure()) return;
      }
      log::Capture capture;
      Result<bool> answer = apply_pending_restore(d.path);
      ASSERT_FALSE(answer.ok()) << name;
      // The same reason is expected with and without a kill, so a start that finishes the putting
      // back must still report why the backup was refused.
      EXPECT_EQ(answer.error().message().rfind(c.error_prefix, 0), 0u) << name << ": " << answer.error().message();
      EXPECT_TRUE(capture.texts("app_lib::backup").empty()) << name;
      EXPECT_TRUE(live_untouched(d.path)) << name;
      EXPECT_EQ(read_file_bytes(d.path / "documents" / "kept.pdf"), "live only") << name;
      // No staged document may join the library before the restored database has passed its
      // checks.
      EXPECT_FALSE(fs::exists(d.path / "documents" / "new.pdf")) << name;
      for (const char* left : {".restore-pending", ".restore-applying", ".restore-set-aside", ".restore-putting-back"}) {
        EXPECT_FALSE(fs::exists(d.path / left)) << name << ": " << left;
      }
      Result<bool> again = apply_pending_restore(d.path);  // discarded, not tried again
      ASSERT_TRUE(again.ok()) << name << ": " << again.error().message();
      EXPECT_FALSE(*again) << name;
    }
  }
}

TEST(ApplyPendingRestore, AFolderFailureAfterTheSwapIsFinishedByTheNextStart) {
  Dir d;
  make_live(d.path);
  make_staged(d.path);
  // A plain file named images blocks the folder of that name, after the database has already been
  // swapped.
  write_file_bytes(d.path / "images", "a file where the folder belongs");

  Result<bool> answer = apply_pending_restore(d.path);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message().rfind("io error: ", 0), 0u) << answer.error().message();
  EXPECT_EQ(live_marker(d.path), "staged");
  EXPECT_EQ(read_file_bytes(d.path / "documents" / "new.pdf"), "backup only");
  EXPECT_TRUE(fs::exists(d.path / ".restore-applying" / "images" / "a.png"));

  // The database is never applied twice; the next start moves what is left.
  fs::remove(d.path / "images");
  // These bytes cannot be opened as a database, so the second call succeeds only if it neither
  // replaces nor opens what the first start put in place.
  write_file_bytes(d.path / "stackmere.db", kHeader + "used since");
  Result<bool> again = apply_pending_restore(d.path);
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_TRUE(*again);
  EXPECT_EQ(read_file_bytes(d.path / "stackmere.db"), kHeader + "used since");
  EXPECT_EQ(read_file_bytes(d.path / "images" / "a.png"), "image");
  EXPECT_FALSE(fs::exists(d.path / ".restore-applying"));
  EXPECT_FALSE(fs::exists(d.path / "stackmere.db-wal.before-restore"));
}


TEST(ApplyPendingRestore, AKillAtAnyStepIsFinishedByTheNextStart) {
  struct Case {
    const char* name;
    RestoreStep step;
    int occurrence;  // the how-manieth time the step is reached
  };
  const Case cases[] = {
      {"the old database is aside, the staged one not yet in place", RestoreStep::OldSetAside, 1},
      {"the database is in place, not yet opened", RestoreStep::DatabaseInPlace, 1},
      {"the restored database opened, the old one still aside", RestoreStep::RestoredOpened, 1},
      {"one file moved", RestoreStep::FileMoved, 1},
      {"every file moved, nothing cleared", RestoreStep::FileMoved, 3},
  };
  for (const Case& c : cases) {
    Dir d;
    make_live(d.path);
    make_staged(d.path);
    int seen = 0;
    // `seen` goes up only when the step matches, so with occurrence 3 the first two FileMoved
    // calls pass and the third stops the child. The counting happens in the child's copy; the
    // parent's `seen` stays 0.
    apply_until(d.path, [&](RestoreStep step) { return step == c.step && ++seen == c.occurrence; });
    if (::testing::Test::HasFatalFailure()) return;

    // Created after the child has ended, so the single line expected below comes from the start
    // that finishes the restore.
    log::Capture capture;
    Result<bool> answer = apply_pending_restore(d.path);
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error().message();
    EXPECT_TRUE(*answer) << c.name;
    EXPECT_EQ(live_marker(d.path), "staged") << c.name;
    EXPECT_EQ(read_file_bytes(d.path / "documents" / "same.pdf"), "backup version") << c.name;
    EXPECT_EQ(read_file_bytes(d.path / "documents" / "new.pdf"), "backup only") << c.name;
    EXPECT_EQ(read_file_bytes(d.path / "documents" / "kept.pdf"), "live only") << c.name;
    EXPECT_EQ(read_file_bytes(d.path / "images" / "a.png"), "image") << c.name;
    for (const char* left : {".restore-pending", ".restore-applying", ".restore-set-aside",
                             ".restore-work-old-library"}) {
      EXPECT_FALSE(fs::exists(d.path / left)) << c.name << ": " << left;
    }
    EXPECT_EQ(capture.texts("app_lib::backup"), std::vector<std::string>{"backup restore applied"}) << c.name;
  }
}

TEST(ApplyPendingRestore, UnfinishedStagingsAreRemovedUnlessStillBeingWritten) {
  Dir d;
  make_live(d.path);
  fs::create_directories(d.path / ".restore-work-abandoned" / "documents");
  write_file_bytes(d.path / ".restore-work-abandoned" / "stackmere.db", kHeader + "half staged");
  // `running` holds the lock on its folder and must stay in scope until the last check; that lock
  // is what sets it apart from the abandoned one.
  Result<WorkingEntry> running = create_working_folder(d.path, kRestoreWorkPrefix);
  ASSERT_TRUE(running.ok());

  Result<bool> answer = apply_pending_restore(d.path);
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  // The abandoned folder holds a stackmere.db, yet a staging that never got its pending name must
  // not be applied.
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(live_untouched(d.path));
  EXPECT_FALSE(fs::exists(d.path / ".restore-work-abandoned"));
  EXPECT_TRUE(fs::exists(running->path()));
}

}  // namespace
}  // namespace stackmere
