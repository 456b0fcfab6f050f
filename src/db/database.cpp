// open_database and its two steps; see database.h. The order of the steps is
// part of the contract: pragmas before migrations, so foreign-key actions are
// in force while scripts run (script 16 relies on the embeddings cascade).
#include "db/database.h"

#include <string>

#include "base/log.h"
#include "db/excerpt_repair.h"
#include "db/migrations.h"

namespace stackmere::db {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;
constexpr int32_t kRepairAfterVersion = 12;
constexpr std::string_view kLogTarget = "app_lib::db";

std::string migration_batch(std::string_view script, int32_t version) {
  std::string batch = "BEGIN;\n";
  batch += script;
  batch += "\nPRAGMA user_version = ";
  batch += std::to_string(version);
  batch += ";\nCOMMIT;";
  return batch;
}

Status set_pragmas(Connection& conn) {
  // Some distributions build SQLite with recursive triggers on by default.
  // With them on, the row that INSERT OR REPLACE removes fires DELETE
  // triggers; the schema and the repositories are written for SQLite's
  // upstream default, where it does not.
  SM_TRY(conn.exec("PRAGMA recursive_triggers = OFF"));
  SM_TRY(conn.exec("PRAGMA journal_mode = WAL"));
  SM_TRY(conn.exec("PRAGMA foreign_keys = ON"));
  SM_TRY(conn.exec("PRAGMA synchronous = NORMAL"));
  // Reads through a memory map instead of a pread into SQLite's own cache
  // per page: reading back 50,000 stored vectors of 1,024 components (the
  // resident vectors' load, about 230 MB of pages) took a sixth of the
  // system time, and a second read a sixth of the wall time. 1 GiB of
  // address space covers a large library's file; the pages are the kernel's
  // file cache, not memory of this process. The page cache size stays at
  // SQLite's 2 MB default: 64 MB changed nothing measurable for that read,
  // which streams each page once.
  return conn.exec("PRAGMA mmap_size = 1073741824");
}

}  // namespace

Result<int32_t> read_user_version(Connection& conn) {
  SM_TRY_ASSIGN(Statement stmt, conn.prepare("PRAGMA user_version"));
  SM_TRY(stmt.step_row());
  return static_cast<int32_t>(stmt.get_int(0));
}

Result<Connection> open_connection(const std::filesystem::path& path, std::optional<int>* room_shortage) {
  SM_TRY_ASSIGN(Connection conn, Connection::open(path, kOpenFlags));
  sqlite3_extended_result_codes(conn.raw(), 1);
  sqlite3_busy_timeout(conn.raw(), kBusyTimeoutMs);
  Status set = set_pragmas(conn);
  if (!set.ok()) {
    if (room_shortage != nullptr) *room_shortage = room_shortage_errno(conn.raw());
    return set.take_error();
  }
  return conn;
}

Result<Connection> open_reader(const std::filesystem::path& path) {
  SM_TRY_ASSIGN(Connection conn,
                Connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
  sqlite3_extended_result_codes(conn.raw(), 1);
  sqlite3_busy_timeout(conn.raw(), kBusyTimeoutMs);
  SM_TRY(conn.exec("PRAGMA mmap_size = 1073741824"));
  return conn;
}

Status run_migrations(Connection& conn, std::span<const std::string_view> scripts, int32_t last, MigrationLog logging,
                      std::optional<int>* room_shortage) {
  SM_TRY_ASSIGN(int32_t stored, read_user_version(conn));
  const int32_t available = static_cast<int32_t>(scripts.size());
  for (int32_t n = 1; n <= last && n <= available; ++n) {
    if (n <= stored) continue;
    Status applied = conn.exec(migration_batch(scripts[n - 1], n));
    if (!applied.ok()) {
      if (room_shortage != nullptr) *room_shortage = room_shortage_errno(conn.raw());
      // The batch stopped inside its transaction; the connection stays open
      // in this process, so undo it here rather than on close.
      if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
      return applied;
    }
    if (n == kRepairAfterVersion) SM_TRY(repair_excerpt_text(conn));
    if (logging == MigrationLog::Each) log::info(kLogTarget, "applied migration " + std::to_string(n));
  }
  return {};
}

Result<Connection> open_database(const std::filesystem::path& path) {
  SM_TRY_ASSIGN(Connection conn, open_connection(path));
  SM_TRY(run_migrations(conn, migration_scripts(), kSchemaVersion));
  return conn;
}

}  // namespace stackmere::db
