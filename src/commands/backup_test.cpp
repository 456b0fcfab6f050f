// The whole backup cycle through the commands: export a live library, stage
// the archive with import_backup, apply it as the next start does, open it
// with the real opener, and compare every row and file.
#include "commands/backup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backup/restore.h"
#include "base/sha256.h"
#include "db/database.h"
#include "testing/raw_zip.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::read_file_bytes;
using stackmere::testing::TestApp;
using stackmere::testing::write_file_bytes;

// Every row of every table (virtual and shadow tables included), by table.
std::map<std::string, std::vector<std::string>> all_rows(db::Connection& conn) {
  std::map<std::string, std::vector<std::string>> rows;
  auto tables = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  EXPECT_TRUE(tables.ok());
  // step() yields true for as long as there is a table name to read, so the loop ends after the
  // last name.
  while (tables->step().value()) {
    const std::string table = tables->get_text(0);
    auto select = conn.prepare("SELECT * FROM \"" + table + "\"");
    EXPECT_TRUE(select.ok()) << table;
    // The raw statement is needed because cells are compared as bytes, whatever type each one has.
    sqlite3_stmt* raw = select->raw();
    // The map entry is made before the first row is read, so an empty table still appears, with an
    // empty list. A table that exists on only one side therefore makes the two maps differ.
    std::vector<std::string>& out = rows[table];
    while (sqlite3_step(raw) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        // SQLite returns a null pointer for a NULL cell and for a zero-length blob, and
        // std::string cannot be built from one; the next statement puts an empty string in its
        // place.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, i));
        // The type code in front tells apart cells that have the same bytes: NULL becomes "5:|",
        // empty text "3:|". The explicit byte count keeps zero bytes inside a blob.
        row += std::to_string(sqlite3_column_type(raw, i)) + ":" +
               std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(raw, i))) + "|";
      }
      out.push_back(std::move(row));
    }
  }
  return rows;
}

std::map<std::string, std::string> folder_files(const fs::path& data_dir) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"documents", "covers", "images"}) {
    // directory_iterator throws on a missing folder, so a missing folder counts the same as an
    // empty one.
    if (!fs::is_directory(data_dir / folder)) continue;
    for (const auto& entry : fs::directory_iterator(data_dir / folder)) {
      files[std::string(folder) + "/" + entry.path().filename().string()] = read_file_bytes(entry.path());
    }
  }
  return files;
}

TEST(BackupRoundTrip, ARestoredLibraryEqualsTheExportedOne) {
  TestApp source;
  const fs::path d = source.data_dir();
  const std::string nb = source.ok("create_notebook", {{"title", "Physics"}})["id"];
  source.ok("create_excerpt", {{"notebookId", nb}, {"excerptText", "Forces"}, {"noteMd", "Newton"}, {"color", "yellow"}});
  source.ok("create_excerpt", {{"notebookId", nb}, {"excerptText", "Mass"}, {"color", "blue"}});
  source.ok("rename_notebook", {{"id", nb}, {"title", "Physics I"}});
  for (const char* folder : {"documents", "covers", "images"}) fs::create_directories(d / folder);
  const std::string book(200000, 'p');
  Sha256 book_hash;
  book_hash.update(book.data(), book.size());
  // The document is stored under the SHA-256 of its own bytes, so name and content agree.
  write_file_bytes(d / "documents" / (book_hash.hex_digest() + ".pdf"), book);
  write_file_bytes(d / "covers" / "cover.png", "cover");
  write_file_bytes(d / "images" / "excerpt.png", "image");
  // This file lies beside the three library folders, so folder_files never sees it; its absence
  // after the restore has a check of its own below.
  write_file_bytes(d / "llm.json", "{}");
  // The source stays open, so its latest rows may exist only in the write-ahead log. An export
  // that copied just the main database file would lose them.
  ASSERT_GT(fs::file_size(d / "stackmere.db-wal"), 0u) << "the test needs frames not yet checkpointed";

  const fs::path archive = d.parent_path() / "backup.zip";
  ASSERT_EQ(source.ok("export_backup", {{"dest", archive.string()}}), Json());

  // Staged by the command of another running library...
  TestApp staging_app;
  ASSERT_EQ(staging_app.ok("import_backup", {{"src", archive.string()}}), Json());
  const fs::path staged = staging_app.data_dir() / kRestoreStagingDir;
  ASSERT_TRUE(fs::is_regular_file(staged / "stackmere.db"));

  // ...and applied at the start of a fresh one that has a library of its own.
  std::string pattern = (fs::temp_directory_path() / "stackmere-fresh-XXXXXX").string();
  // mkdtemp writes the final name over the XXXXXX in the buffer, hence the non-const string and
  // data().
  const fs::path fresh = mkdtemp(pattern.data());
  { ASSERT_TRUE(db::open_database(fresh / "stackmere.db").ok()); }
  fs::create_directories(fresh / "documents");
  write_file_bytes(fresh / "documents" / "own.pdf", "own");
  // rename moves the staged folder as a whole, which works only while both directories are on one
  // file system.
  fs::rename(staged, fresh / kRestoreStagingDir);

  Result<bool> applied = apply_pending_restore(fresh);
  ASSERT_TRUE(applied.ok()) << applied.error().message();
  EXPECT_TRUE(*applied);
  EXPECT_FALSE(fs::exists(fresh / kRestoreStagingDir));
  EXPECT_FALSE(fs::exists(fresh / "llm.json"));
  {
    auto restored = db::open_database(fresh / "stackmere.db");
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    auto live = source.state().db.lock();
    // Lists of rows are compared in scan order, so the order of rows must match as well as their
    // content.
    EXPECT_EQ(all_rows(*restored), all_rows(*live));
  }
  // The restore adds to the folders and does not empty them: the result is the source's files plus
  // own.pdf, which the fresh library had before.
  std::map<std::string, std::string> expected_files = folder_files(d);
  expected_files["documents/own.pdf"] = "own";
  EXPECT_EQ(folder_files(fresh), expected_files);
  fs::remove_all(fresh);
}

}  // namespace
}  // namespace stackmere
