// Opening stackmere.db: the one connection's flags and pragmas, and bringing
// its schema up to date with the migration scripts (db/migrations.h),
// including the one-off excerpt repair that follows version 12.
//
// Threading: called once, on the main thread, before any command is served;
// the returned connection then lives inside AppState behind the database
// mutex. read_user_version may be called by whoever holds that mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::db {

// Opens (creating when absent) the database file and migrates it to
// kSchemaVersion. On success the caller owns the connection: WAL journal,
// foreign keys on, synchronous NORMAL, recursive triggers off, extended result
// codes, busy time-out 5000 ms.
// On failure returns the Database error that stopped it and closes the
// connection; scripts committed before the failing one stay applied, the
// failing one leaves nothing behind, so the next open resumes there.
// A database newer than this program (version above kSchemaVersion) opens
// untouched.
Result<Connection> open_database(const std::filesystem::path& path);

// A second connection to an open database's file, read-only, for a long read
// that must neither wait for the database mutex nor hold it (the full-text
// ranking of a question whose words are in every chunk scores them all).
// The same busy timeout and memory map; never migrates. Failure: Database.
Result<Connection> open_reader(const std::filesystem::path& path);

// "PRAGMA user_version" as a signed 32-bit number; 0 for a new file.
Result<int32_t> read_user_version(Connection& conn);

// The steps open_database is made of, exposed so tests can build databases in
// the shape of an older version with the real scripts.
//
// Opens the file with the connection's flags and pragmas, no migrations.
// `room_shortage` as for run_migrations below.
Result<Connection> open_connection(const std::filesystem::path& path, std::optional<int>* room_shortage = nullptr);
// Runs scripts[n-1] for every n with stored version < n <= last, each as one
// batch "BEGIN;\n{script}\nPRAGMA user_version = {n};\nCOMMIT;", and the
// excerpt repair right after version 12 commits. A failing batch is rolled
// back before its error is returned; the version stays at n-1. Logs
// "applied migration {n}" under "app_lib::db" after each script, unless told
// not to: a copy being checked or a reference schema is not the library, and
// records of it would tell of migrations the library never had.
// When `room_shortage` is given, a failure for want of room on the disk
// holding the file sets it to the system's error number (room_shortage_errno,
// read before the rollback clears it); the error returned is the same.
enum class MigrationLog { Each, None };
Status run_migrations(Connection& conn, std::span<const std::string_view> scripts, int32_t last,
                      MigrationLog logging = MigrationLog::Each, std::optional<int>* room_shortage = nullptr);

}  // namespace stackmere::db
