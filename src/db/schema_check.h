// Comparing a database's schema with the one this program's migrations make:
// its tables and their columns, its indexes, triggers and views, read from
// sqlite_schema and set against those of a fresh database at kSchemaVersion
// (built once per process, in memory).
//
// What this file deliberately does not do: look at rows, or change the
// database it reads.
//
// Threading: any thread holding the connection it is given (for the live
// connection, the database mutex). The reference schema is built on first
// use under a once-flag.
#pragma once

#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::db {

enum class SchemaMatch {
  // Every table with the same columns, every index, trigger and view with
  // the same definition, and nothing more: what a backup written by this
  // program holds once migrated.
  Exact,
  // Every table the program needs with at least the columns it needs;
  // anything more is tolerated.
  Required,
};

// What is wrong with `conn`'s schema, as short clauses in a fixed order
// ("missing tables: a, b", "table cards lacks columns: x, y", "unexpected
// table t", "index i differs"); empty when it matches. SQLite's own tables
// (sqlite_*) are left out. A Database error when the schema cannot be read.
Result<std::vector<std::string>> schema_problems(Connection& conn, SchemaMatch match);

// The clauses joined with "; ", at most `shown` of them, then "and N more".
std::string describe_schema_problems(const std::vector<std::string>& problems, size_t shown = 3);

}  // namespace stackmere::db
