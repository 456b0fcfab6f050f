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

// What the caller does through the mirror in its transaction: only read it
// (with the tables), or write the tables it mirrors.
enum class MirrorUse { Read, Write };

// Runs `build_sql` (the statements that make temp table `table`, its
// triggers and indexes, and fill it) in a savepoint named after the table,
// unless this connection has the table already. Before that, when another
// connection has committed to the file since the mirrors were last checked
// (SQLite's data version, which this connection's own commits leave alone),
// every mirror of the connection is dropped first, so it is built again from
// the file: a second process writing the same library goes around the
// triggers.
//
// The caller is inside the transaction whose statements use the mirror, so
// the check and those statements see the file as one snapshot: a commit
// through another connection cannot land between them. For a write the
// transaction's write lock is taken first (waiting out another writer as
// any write does), so no such commit can follow the check either; a read
// keeps the snapshot the check saw until its transaction ends. Mirrors
// belong on the program's writing connection: to a second one (the
// read-only sibling the full-text ranking reads on) each commit of the first
// is another connection's, so its mirrors would be built again after every
// write, and it cannot take a write lock at all.
//
// When the script fails, what it made is undone so a later call starts from
// nothing; the caller's work before the call stays. Database error when the
// script fails or the connection is not in a transaction.
Status ensure_temp_mirror(db::Connection& conn, const std::string& table, const std::string& build_sql,
                          MirrorUse use);

// Whether this connection has the mirror `table` equal to the file, without
// building it: the same check of other connections' commits as above
// (dropping every mirror when there was one), then whether the table is
// there. For a read that has a plain way to its answer and leaves the build
// to the reads that repeat. Same transaction rule and errors as
// ensure_temp_mirror with MirrorUse::Read.
Result<bool> has_temp_mirror(db::Connection& conn, const std::string& table);

// Records in the temporary schema that this connection has made the read
// named `name` (a table of that name, holding nothing) and answers whether it
// had made it before, since the mirrors were last dropped: for a read that
// answers plainly the first time and builds its mirror only once it repeats.
// Same transaction rule and errors as has_temp_mirror.
Result<bool> read_made_before(db::Connection& conn, const std::string& name);

// Runs `read` (returning a Result or a Status) inside one transaction, so the
// mirrors it asks for and the statements it runs see one snapshot of the
// file: the caller's transaction when there is one, else one of its own that
// ends when `read` does (committed, so the mirrors built in it stay).
template <typename Read>
auto read_through_mirrors(db::Connection& conn, Read&& read) -> decltype(read()) {
  if (conn.in_transaction()) return read();
  SM_TRY_ASSIGN(db::Transaction snapshot, db::Transaction::begin(conn));
  auto result = read();
  if (!result.ok()) return result;
  SM_TRY(snapshot.commit());
  return result;
}

}  // namespace stackmere::repo
