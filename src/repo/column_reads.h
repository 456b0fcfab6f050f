// Typed reads of one result column, for the library's row mappings: a value
// of the wrong storage class (a NULL in a required column, a REAL or BLOB
// where text or an integer belongs, text that is not UTF-8) is a Database
// error naming the column, not a silently converted value. Also the text form
// of a file-system path as the page receives it.
//
// What this file does not do: run queries or decide which columns a record
// has; the repositories own their SQL and their mapping order.
//
// Threading: pure functions over a statement the caller already owns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// Column `col` as text; fails unless it holds valid UTF-8 text.
Result<std::string> read_text(const db::Statement& row, int col);
// As read_text, with NULL read as none.
Result<std::optional<std::string>> read_opt_text(const db::Statement& row, int col);
// Column `col` as a 64-bit integer; fails unless it holds an integer.
Result<int64_t> read_int(const db::Statement& row, int col);
// As read_int, with NULL read as none.
Result<std::optional<int64_t>> read_opt_int(const db::Statement& row, int col);

// The Database error for column `col` holding a value of SQLite storage
// class `type` (SQLITE_INTEGER …) where another belongs:
// "Invalid column type Real at index: 2, name: due".
AppError column_type_error(const db::Statement& row, int col, int type);

// A path as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace stackmere::repo
