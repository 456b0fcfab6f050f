// The checks a database file from an archive must pass before it may replace
// the live one: the SQLite header, an intact structure (PRAGMA quick_check),
// a version this program can migrate from, and a copy of it that migrates to
// the current version and then has exactly the schema of a fresh database.
// A file that passes opens at the next start without surprises; one that
// fails would otherwise stop the program from starting, or start it with
// every command failing.
//
// Threading: any thread. The first checks use a read-only connection that
// takes no locks and writes no side files; the copy and its side files live
// in a locked working folder that is removed afterwards (after a kill, the
// next start sweeps it).
#pragma once

#include <filesystem>

#include "base/app_error.h"

namespace stackmere::backup {

// True when the file starts with the 16 bytes "SQLite format 3\0".
bool has_sqlite_header(const std::filesystem::path& file);

// Success when the file has the SQLite header, quick_check answers "ok",
// user_version is at most kSchemaVersion, and a copy made in a working
// folder inside `scratch_dir` migrates and then matches the schema of a
// fresh database. Otherwise InvalidInput: "the backup's database …" for the
// first three checks, "not a Stackmere backup (…)" naming what is wrong for
// the last two; Io when the copy cannot be made or the disk holding it runs
// out of room while it migrates. Never changes the file.
Status check_staged_database(const std::filesystem::path& file, const std::filesystem::path& scratch_dir);

}  // namespace stackmere::backup
