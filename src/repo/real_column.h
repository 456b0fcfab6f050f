// Reads of a floating-point result column: a REAL, or an INTEGER widened to a
// double; any other storage class (NULL in a required column included) is a
// Database error naming the column, in the words of repo/column_reads.h.
//
// Threading: pure functions over a statement the caller already owns.
#pragma once

#include <string>

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/column_reads.h"

namespace stackmere::repo {

inline Result<double> read_real(const db::Statement& row, int col) {
  int type = sqlite3_column_type(row.raw(), col);
  if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return row.get_double(col);
  return column_type_error(row, col, type);
}

}  // namespace stackmere::repo
