// Reads of a floating-point result column: a REAL, or an INTEGER widened to a
// double; any other storage class (NULL in a required column included) is a
// Database error naming the column, in the words of repo/column_reads.h.
// Also the forgiving reads of figures that are only summed for a screen.
//
// Threading: pure functions over a statement the caller already owns.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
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

// A figure that is only added up for a screen (minutes read, pages turned),
// where one value no command stores (a text or blob that an old backup or a
// hand-edited file holds) must not keep every other figure from showing: a
// REAL or INTEGER as a double, anything else 0, as a missing figure counts.
inline double read_figure(const db::Statement& row, int col) {
  int type = sqlite3_column_type(row.raw(), col);
  return type == SQLITE_FLOAT || type == SQLITE_INTEGER ? row.get_double(col) : 0.0;
}

// The same for a whole-number figure: an INTEGER as it stands, a REAL cut
// toward zero and held within the 64-bit range, anything else 0.
inline int64_t read_whole_figure(const db::Statement& row, int col) {
  int type = sqlite3_column_type(row.raw(), col);
  if (type == SQLITE_INTEGER) return row.get_int(col);
  if (type != SQLITE_FLOAT) return 0;
  const double value = std::trunc(row.get_double(col));
  constexpr double kEdge = 9223372036854775808.0;  // 2^63
  if (value >= kEdge) return std::numeric_limits<int64_t>::max();
  if (value < -kEdge) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace stackmere::repo
