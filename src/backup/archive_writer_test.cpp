#include "backup/archive_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/database.h"
#include "testing/direct_sql.h"
#include "testing/raw_zip.h"
#include "testing/small_disk.h"
#include "testing/temp_dir.h"
#include "testing/test_app.h"
#include "testing/tree_snapshot.h"

namespace stackmere::backup {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::read_file_bytes;
using stackmere::testing::read_stored_entries;
using stackmere::testing::StoredEntry;
using stackmere::testing::TestApp;
using stackmere::testing::tree_snapshot;
using stackmere::testing::write_file_bytes;

const std::string kStoredPdf = std::string(64, 'a') + ".pdf";
const std::string kStoredEpub = std::string(64, 'b') + ".epub";
const std::string kLinkedEpub = std::string(64, 'c') + ".epub";

// A library with files in all three folders and everything that must stay
// out of a backup beside them.
void fill_library(TestApp& app) {
  const fs::path d = app.data_dir();
  app.ok("create_notebook", {{"title", "Physics"}});
  fs::create_directories(d / "documents" / "sub");
  fs::create_directories(d / "covers");
  fs::create_directories(d / "images");
  fs::create_directories(d / ".restore-pending");
  write_file_bytes(d / "documents" / kStoredPdf, std::string(70000, 'a'));
  write_file_bytes(d / "documents" / kStoredEpub, "epub bytes");
  write_file_bytes(d / "documents" / "sub" / "deep.pdf", "too deep");
  fs::create_symlink(d / "documents" / kStoredEpub, d / "documents" / kLinkedEpub);
  fs::create_symlink(d / "nowhere", d / "documents" / (std::string(64, 'd') + ".pdf"));
  // Not stored copies: a copy a killed import left, and a stray file.
  write_file_bytes(d / "documents" / ".incoming-01a2.part", "half a copy");
  write_file_bytes(d / "documents" / "notes.txt", "stray");
  write_file_bytes(d / "covers" / "c.png", "cover");
  write_file_bytes(d / "images" / "i.png", "image");
  write_file_bytes(d / "llm.json", R"({"apiKey":"secret"})");
  write_file_bytes(d / ".window-state.json", "{}");
  write_file_bytes(d / ".restore-pending" / "stackmere.db", "staged");
}

std::vector<std::string> names_of(const std::vector<StoredEntry>& entries) {
  std::vector<std::string> names;
  for (const StoredEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(ExportBackup, WritesTheFixedLayout) {
  TestApp app;
  fill_library(app);
  const fs::path out = app.data_dir().parent_path() / "out";
  fs::create_directories(out);
  const fs::path dest = out / "backup.zip";
  write_file_bytes(dest, "an older file at the destination");
  ASSERT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());

  const std::vector<StoredEntry> entries = read_stored_entries(read_file_bytes(dest));
  ASSERT_FALSE(entries.empty());
  std::vector<std::string> names = names_of(entries);
  EXPECT_EQ(names.front(), "stackmere.db");
  // Folder order is fixed; within a folder the listing order is kept.
  std::vector<std::string> expected = {"stackmere.db"};
  for (const char* folder : {"documents", "covers", "images"}) {
    for (const auto& entry : fs::directory_iterator(app.data_dir() / folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && (std::string(folder) != "documents" || name.size() > 64)) {
        expected.push_back(std::string(folder) + "/" + name);
      }
    }
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.size(), 6u);  // db, the pdf, the epub, the link to it, c.png, i.png
  for (const StoredEntry& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name;
    EXPECT_EQ(e.local_method, 8) << e.name;
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    EXPECT_EQ(e.local_dos_time, 0x0000) << e.name;
    EXPECT_EQ(e.local_dos_date, 0x0021) << e.name;
    EXPECT_EQ(e.external_attributes, 0x81A40000u) << e.name;
  }

  // The contents read back through libzip; the database entry is a whole
  // database on its own (its log was folded in).
  int err = 0;
  zip_t* archive = zip_open(dest.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(archive, nullptr) << err;
  auto content = [&](const char* name) {
    zip_stat_t st;
    EXPECT_EQ(zip_stat(archive, name, 0, &st), 0) << name;
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen(archive, name, 0);
    EXPECT_EQ(zip_fread(f, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
    zip_fclose(f);
    return bytes;
  };
  EXPECT_EQ(content(("documents/" + kStoredPdf).c_str()), std::string(70000, 'a'));
  EXPECT_EQ(content(("documents/" + kLinkedEpub).c_str()), "epub bytes");
  const fs::path copy = out / "copy.db";
  write_file_bytes(copy, content("stackmere.db"));
  zip_discard(archive);
  {
    auto conn = db::Connection::open(copy, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(conn.ok());
    auto count = conn->prepare("SELECT count(*) FROM notebooks WHERE title = 'Physics'");
    ASSERT_TRUE(count.ok());
    ASSERT_TRUE(count->step_row().ok());
    EXPECT_EQ(count->get_int(0), 1);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy.string() + suffix);
  EXPECT_EQ(std::vector<std::string>{"backup.zip"}, [&] {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    return left;
  }());

  // A second export of the unchanged library has the same entries and times.
  const fs::path second = out / "second.zip";
  ASSERT_EQ(app.ok("export_backup", {{"dest", second.string()}}), Json());
  const std::vector<StoredEntry> again = read_stored_entries(read_file_bytes(second));
  EXPECT_EQ(names_of(again), names);
}

// The tree without the live database files, which the export's checkpoint
// may touch.
std::map<std::string, std::string> files_besides_the_database(const fs::path& root) {
  auto tree = tree_snapshot(root);
  for (const char* name : {"stackmere.db", "stackmere.db-wal", "stackmere.db-shm"}) {
    tree.erase((fs::path("com.stackmere.app") / name).string());
  }
  return tree;
}

// Linux allows any bytes in a file name; an entry name is UTF-8. Two stray
// files whose names differ only in bytes that are not UTF-8 would both
// become the same entry name and fail the whole backup. Such a name cannot
// be one the library refers to (cards and covers name their files in UTF-8
// text), so it is left out, and the rest of the library is backed up.
TEST(ExportBackup, FileNamesThatAreNotUtf8AreLeftOut) {
  TestApp app;
  const fs::path d = app.data_dir();
  fs::create_directories(d / "images");
  write_file_bytes(d / "images" / "i.png", "image");
  write_file_bytes(d / "images" / "caf\xe9.png", "latin-1 name");
  write_file_bytes(d / "images" / "caf\xe8.png", "another");
  write_file_bytes(d / "images" / "caf\xc3\xa9.png", "a UTF-8 name");
  const fs::path dest = app.data_dir().parent_path() / "backup.zip";
  ASSERT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());
  std::vector<std::string> names = names_of(read_stored_entries(read_file_bytes(dest)));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"images/caf\xc3\xa9.png", "images/i.png", "stackmere.db"}));
}

TEST(ExportBackup, FailuresLeaveTheDestinationAndTheLibraryAlone) {
  TestApp app;
  fill_library(app);
  const fs::path root = app.data_dir().parent_path();
  const fs::path out = root / "out";
  fs::create_directories(out);
  const fs::path existing = out / "existing.zip";
  write_file_bytes(existing, "a good older backup");

  struct Case {
    const char* name;
    fs::path dest;
    void (*prepare)(const fs::path& data_dir);
    std::string error_prefix;
  };
  const Case cases[] = {
      {"folder missing", out / "missing" / "b.zip", nullptr, "io error: No such file or directory (os error 2)"},
      {"over the live database", app.data_dir() / "stackmere.db", nullptr,
       "invalid input: cannot write into the application data directory"},
      {"inside a data folder", app.data_dir() / "documents" / "b.zip", nullptr,
       "invalid input: cannot write into the application data directory"},
      {"through a link into the data directory", out / "link-to-data" / "b.zip",
       [](const fs::path& d) { fs::create_directory_symlink(d, d.parent_path() / "out" / "link-to-data"); },
       "invalid input: cannot write into the application data directory"},
      // The chosen name replaces only a file: never a folder, a pipe or a
      // device, and never some other name cut short at a NUL.
      {"an existing folder", out, nullptr, "io error: Is a directory (os error 21)"},
      {"an existing named pipe", out / "pipe",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d.parent_path() / "out" / "pipe").c_str(), 0644), 0); },
       "invalid input: the destination is not a regular file: "},
      {"a NUL inside the name", out / std::string("b.zip\0.txt", 10), nullptr,
       "invalid input: the destination path holds a NUL character"},
      {"a file too large for a plain zip entry", existing,
       [](const fs::path& d) {
         int fd = ::open((d / "images" / "huge.png").c_str(), O_CREAT | O_WRONLY, 0644);
         ASSERT_EQ(::ftruncate(fd, 0x100000000LL), 0);  // sparse: takes no disk space
         ::close(fd);
       },
       "io error: Large file option has not been set"},
  };
  for (const Case& c : cases) {
    if (c.prepare) c.prepare(app.data_dir());
    const auto before = files_besides_the_database(root);
    const std::string error = app.rejected("export_backup", {{"dest", c.dest.string()}});
    EXPECT_EQ(error.rfind(c.error_prefix, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(files_besides_the_database(root), before) << c.name;
  }
  EXPECT_EQ(read_file_bytes(existing), "a good older backup");
}

// The titles of the notebooks in the database entry of the archive at
// `archive_path`, read from a copy in `scratch`.
std::vector<std::string> archived_notebook_titles(const fs::path& archive_path, const fs::path& scratch) {
  std::vector<std::string> titles;
  int err = 0;
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(archive, nullptr) << err;
  if (archive == nullptr) return titles;
  zip_stat_t st;
  EXPECT_EQ(zip_stat(archive, "stackmere.db", 0, &st), 0);
  std::string bytes(st.size, '\0');
  zip_file_t* f = zip_fopen(archive, "stackmere.db", 0);
  EXPECT_EQ(zip_fread(f, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
  zip_fclose(f);
  zip_discard(archive);
  const fs::path copy = scratch / "archived.db";
  write_file_bytes(copy, bytes);
  {
    auto conn = db::Connection::open(copy, SQLITE_OPEN_READONLY);
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return titles;
    auto quick = conn->prepare("PRAGMA quick_check");
    EXPECT_TRUE(quick.ok() && quick->step_row().ok() && quick->get_text(0) == "ok");
    auto rows = conn->prepare("SELECT title FROM notebooks ORDER BY title");
    EXPECT_TRUE(rows.ok());
    while (rows.ok()) {
      auto row = rows->step();
      if (!row.ok() || !*row) break;
      titles.push_back(rows->get_text(0));
    }
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy.string() + suffix);
  return titles;
}

// Writes past `bytes` in any file of this process fail (EFBIG) while it
// lives, as they would with only that much room left on the disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*saved_signal_)(int) = SIG_DFL;
};

// A nearly full disk under the library: the backup goes to a disk with
// room, and must not first need room for a second copy of the database.
TEST(ExportBackup, NeedsNoRoomForASecondCopyOfTheDatabase) {
  TestApp app;
  app.ok("create_notebook", {{"title", "Physics"}});
  // Several megabytes of database that deflate to a few kilobytes.
  stackmere::testing::exec(app, "CREATE TABLE filler(b); INSERT INTO filler VALUES (zeroblob(4000000));");
  stackmere::testing::exec(app, "PRAGMA wal_checkpoint(TRUNCATE)");
  const fs::path live = app.data_dir() / "stackmere.db";
  ASSERT_GT(fs::file_size(live), 4000000u);
  const fs::path dest = app.data_dir().parent_path() / "b.zip";
  {
    FileSizeLimit room(1 << 20);
    EXPECT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());
  }
  EXPECT_EQ(archived_notebook_titles(dest, app.data_dir().parent_path()), std::vector<std::string>{"Physics"});
}

// No room at all on the disk under the library, the backup going to another
// disk with room: the export still writes every commit, whether the log
// holds pages the database file has yet to grow by (the checkpoint cannot
// fold them in), and whether an older backup at dest is being replaced (its
// working file's record in the data folder has no room either). An older
// backup at dest is replaced whole.
TEST(ExportBackup, WorksWithNoRoomLeftUnderTheLibrary) {
  struct Case {
    const char* name;
    bool log_holds_pages;
    bool dest_exists;
  };
  const Case cases[] = {
      {"the log holds pages the file lacks", true, false},
      {"an older backup is replaced", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SM_SMALL_DISK_OR_SKIP(disk, 16 << 20);
    stackmere::testing::TempDir elsewhere;
    const fs::path dest = elsewhere.path() / "b.zip";
    if (c.dest_exists) write_file_bytes(dest, "a good older backup");
    TestApp app(disk->root());
    stackmere::testing::exec(app, "PRAGMA wal_autocheckpoint = 0");
    app.ok("create_notebook", {{"title", "Physics"}});
    app.ok("create_notebook", {{"title", "Zoology"}});
    if (c.log_holds_pages) {
      stackmere::testing::exec(app, "CREATE TABLE filler(b); INSERT INTO filler VALUES (zeroblob(2000000));");
    } else {
      // An empty log: the export's own checkpoint then frees no room.
      stackmere::testing::exec(app, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    disk->fill();
    EXPECT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());
    EXPECT_EQ(archived_notebook_titles(dest, elsewhere.path()), (std::vector<std::string>{"Physics", "Zoology"}));
    std::vector<std::string> beside_dest;
    for (const auto& entry : fs::directory_iterator(elsewhere.path())) beside_dest.push_back(entry.path().filename());
    EXPECT_EQ(beside_dest, std::vector<std::string>{"b.zip"});
    disk->empty();
  }
}

// Another connection reading an older state keeps the checkpoint from
// folding the whole log in; the archive still holds every commit.
TEST(ExportBackup, HoldsEveryCommitWhileAnotherConnectionReads) {
  TestApp app;
  app.ok("create_notebook", {{"title", "Physics"}});
  auto reader = db::open_connection(app.data_dir() / "stackmere.db");
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE(reader->exec("BEGIN; SELECT count(*) FROM notebooks;").ok());
  app.ok("create_notebook", {{"title", "Zoology"}});
  stackmere::testing::exec(app, "PRAGMA busy_timeout = 0");  // the checkpoint gives up at once
  const fs::path dest = app.data_dir().parent_path() / "b.zip";
  EXPECT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());
  EXPECT_EQ(archived_notebook_titles(dest, app.data_dir().parent_path()),
            (std::vector<std::string>{"Physics", "Zoology"}));
  ASSERT_TRUE(reader->exec("COMMIT").ok());
}

// Whether a process other than this one could take SQLite's exclusive lock
// on the file (the lock another program's last connection takes before it
// checkpoints and deletes the -wal).
bool another_process_could_lock(const fs::path& db) {
  const std::string path = db.string();
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2;  // SQLite's shared-lock bytes
    probe.l_len = 510;
    if (fd < 0 || ::fcntl(fd, F_GETLK, &probe) != 0) ::_exit(2);
    ::_exit(probe.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ExportBackup, TheLiveDatabaseKeepsItsLocksAndLog) {
  TestApp app;
  fill_library(app);
  const fs::path live = app.data_dir() / "stackmere.db";
  ASSERT_FALSE(another_process_could_lock(live));

  const fs::path dest = app.data_dir().parent_path() / "b.zip";
  ASSERT_EQ(app.ok("export_backup", {{"dest", dest.string()}}), Json());
  EXPECT_FALSE(another_process_could_lock(live));
  EXPECT_TRUE(fs::exists(app.data_dir() / "stackmere.db-wal"));
  app.ok("create_notebook", {{"title", "after the export"}});
  EXPECT_EQ(app.ok("list_notebooks").size(), 2u);

  // The check above is the one a plain copy fails: opening and closing any
  // other descriptor of the file drops this process's locks on it.
  ::close(::open(live.c_str(), O_RDONLY));
  EXPECT_TRUE(another_process_could_lock(live));
}

// Runs the export in a child process that ends at once, as a kill would,
// the `n`-th time it reaches `step`. The child has its own connection.
void export_until(const fs::path& data_dir, const fs::path& dest, ExportStep step, int n) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto conn = db::open_database(data_dir / "stackmere.db");
    if (!conn.ok()) ::_exit(2);
    int seen = 0;
    Status ignored = write_backup_archive(*conn, data_dir, dest, [&](ExportStep reached) {
      if (reached == step && ++seen == n) ::_exit(0);
    });
    ::_exit(ignored.ok() ? 3 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export ended before the chosen step";
}

TEST(ExportBackup, AKillLeavesTheChosenFolderAsItWasOnceLeftoversAreCleared) {
  struct Case {
    const char* name;
    bool dest_exists;
    ExportStep step;
    int n;
  };
  const Case cases[] = {
      {"while writing a new archive", false, ExportStep::Write, 3},
      {"while writing over an earlier archive", true, ExportStep::Write, 3},
      {"between the hidden name and the rename", true, ExportStep::HiddenNamed, 1},
  };
  for (const Case& c : cases) {
    const fs::path root = fs::temp_directory_path() / ("export-kill-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data_dir = root / "data";
    const fs::path chosen = root / "chosen";
    fs::create_directories(data_dir / "documents");
    fs::create_directories(chosen);
    { ASSERT_TRUE(db::open_database(data_dir / "stackmere.db").ok()); }
    write_file_bytes(data_dir / "documents" / kStoredPdf, std::string(300000, 'x'));
    write_file_bytes(chosen / "mine.txt", "the user's own file");
    if (c.dest_exists) write_file_bytes(chosen / "backup.zip", "an earlier backup");
    const auto before = tree_snapshot(chosen);

    export_until(data_dir, chosen / "backup.zip", c.step, c.n);
    if (::testing::Test::HasFatalFailure()) return;
    clear_export_leftovers(data_dir);  // what the next start does

    EXPECT_EQ(tree_snapshot(chosen), before) << c.name;
    for (const auto& entry : fs::directory_iterator(data_dir)) {
      EXPECT_NE(entry.path().filename().string().rfind(".export-", 0), 0u) << c.name << ": " << entry.path();
    }
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace stackmere::backup
