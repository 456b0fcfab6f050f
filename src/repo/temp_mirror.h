// Building a table of the connection's temporary schema that mirrors rows of
// the database file, kept equal by temporary triggers: the way a connection
// gets an index the file's schema does not have without writing anything to
// the file. Each mirror's own header says what it holds and which writes keep
// it equal.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include <string>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// Runs `build_sql` (the statements that make temp table `table`, its
// triggers and indexes, and fill it) in a savepoint named after the table,
// unless this connection has the table already. Before that, when another
// connection has committed to the file since the mirrors were last checked
// (SQLite's data version, which this connection's own commits leave alone),
// every mirror of the connection is dropped first, so it is built again from
// the file: a second process writing the same library goes around the
// triggers. When the script fails, what
// it made is undone so a later call starts from nothing; the caller's work
// before the call stays. Database error when the script fails.
Status ensure_temp_mirror(db::Connection& conn, const std::string& table, const std::string& build_sql);

}  // namespace stackmere::repo
