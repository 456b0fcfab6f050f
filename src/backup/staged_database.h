// The checks a database file from an archive must pass before it may replace
// the live one: the SQLite header, an intact structure (PRAGMA quick_check)
// and a schema this program can migrate from.
//
// Threading: any thread; opens its own read-only connection, which takes no
// locks and writes no side files.
#pragma once

#include <filesystem>

#include "base/app_error.h"

namespace stackmere::backup {

// True when the file starts with the 16 bytes "SQLite format 3\0".
bool has_sqlite_header(const std::filesystem::path& file);

// Success when the file has the SQLite header, quick_check answers "ok" and
// user_version is at most kSchemaVersion; otherwise InvalidInput saying
// which check failed. Never changes the file.
Status check_staged_database(const std::filesystem::path& file);

}  // namespace stackmere::backup
