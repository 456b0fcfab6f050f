// The card tree index: for every card of the library, deleted ones included,
// its id, notebook, parent, sort order and whether it is deleted, ordered by
// parent, notebook, deleted flag and sort order. It serves the writes that
// must count deleted cards: the sort order of a new excerpt (after every root
// the notebook ever had) and the children a deleted card hands to its parent
// (deleted children too). The file's own indexes on those columns leave
// deleted cards out, so without this each such write read the whole cards
// table.
//
// The index is a table of the connection's temporary schema, kept equal to
// `cards` by temporary triggers on it: nothing of it is written to the
// database file, whose schema stays the one the migrations make. A
// connection builds it on its first call of ensure_card_tree_index (one read
// of every card) and keeps it until it closes; a transaction rolled back
// takes its changes to the index with it, the index itself included when it
// was built inside that transaction.
//
// A commit through another connection goes around the triggers; the index is
// then built again from the file (see temp_mirror.h).
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The queries read the table temp.card_tree_index: columns id, notebook_id,
// parent_card_id, sort_order (each as in `cards`) and deleted (1 when
// deleted_at is set, else 0), ordered by the index on (parent_card_id,
// notebook_id, deleted, sort_order). Neither is stored anywhere.
//
// Call it inside the write's transaction, which it gives the write lock (see
// temp_mirror.h). Builds the index and its triggers when this connection has
// none yet, in one savepoint of that transaction. Database error when the
// cards table cannot be read or no transaction is open.
Status ensure_card_tree_index(db::Connection& conn);

}  // namespace stackmere::repo
