// See column_reads.h.
#include "repo/column_reads.h"

#include "base/unicode_text.h"

namespace stackmere::repo {

namespace {

// Reads typed values from the current row of a statement and reports a mismatch as a Database
// error instead of letting SQLite convert it. The optional readers deal with NULL themselves and
// leave the rest to the strict ones, so both kinds share the same checks and messages.
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// SQLite can return a null name, for instance when memory runs out, and adding null to a string is
// undefined.
std::string column_label(const db::Statement& row, int col) {
  const char* name = sqlite3_column_name(row.raw(), col);
  return "index: " + std::to_string(col) + ", name: " + (name != nullptr ? name : "?");
}

// Relies on next_code_point to move `i` forward and to give U+FFFD for malformed input. Comparing
// the bytes as well as the length also rejects a malformed run of three bytes.
bool is_valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t before = i;
    char32_t c = text::next_code_point(s, i);
    // A genuine U+FFFD is three bytes (EF BF BD); a replacement for a bad
    // sequence is not.
    if (c == U'\uFFFD' && !(i - before == 3 && s.compare(before, 3, "\xEF\xBF\xBD") == 0)) return false;
  }
  return true;
}

}  // namespace

AppError column_type_error(const db::Statement& row, int col, int type) {
  return AppError::database(std::string("Invalid column type ") + storage_class_name(type) + " at " +
                            column_label(row, col));
}

Result<std::string> read_text(const db::Statement& row, int col) {
  // Checked first because SQLite leaves the result of reading a column out of range undefined.
  if (col >= row.column_count()) return AppError::database("Invalid column index: " + std::to_string(col));
  // The type has to be read before the value: fetching text may convert the column, after which
  // its reported type is no longer meaningful.
  int type = sqlite3_column_type(row.raw(), col);
  if (type != SQLITE_TEXT) return column_type_error(row, col, type);
  std::string value = row.get_text(col);
  if (!is_valid_utf8(value)) return AppError::database("invalid UTF-8 text at " + column_label(row, col));
  return value;
}

Result<std::optional<std::string>> read_opt_text(const db::Statement& row, int col) {
  // The range test lets a wrong index fall through to read_text, which reports it; it must not
  // pass for a NULL.
  if (col < row.column_count() && row.is_null(col)) return std::optional<std::string>();
  SM_TRY_ASSIGN(std::string value, read_text(row, col));
  return std::optional<std::string>(std::move(value));
}

Result<int64_t> read_int(const db::Statement& row, int col) {
  if (col >= row.column_count()) return AppError::database("Invalid column index: " + std::to_string(col));
  int type = sqlite3_column_type(row.raw(), col);
  // A Real is refused even when it is whole, so 3.0 is an error and not 3.
  if (type != SQLITE_INTEGER) return column_type_error(row, col, type);
  return row.get_int(col);
}

Result<std::optional<int64_t>> read_opt_int(const db::Statement& row, int col) {
  if (col < row.column_count() && row.is_null(col)) return std::optional<int64_t>();
  SM_TRY_ASSIGN(int64_t value, read_int(row, col));
  return std::optional<int64_t>(value);
}

// The lossy conversion cannot report a bad name. Where bytes were replaced, the text no longer
// leads back to the same file.
std::string path_text(const std::filesystem::path& path) { return text::utf8_lossy(path.native()); }

}  // namespace stackmere::repo
