// The review due index: one row per review state that can come up for
// review (not suspended, its card live), with the card's id, its due time
// and its notebook, ordered by due time and by notebook. It serves the reads
// the review page repeats after every rating: the cards due now, the
// forecast, the due count of each notebook and of each tag (a second table
// holds the tags of the indexed cards). The file's own due index holds
// unsuspended states but not whether their card is deleted, nor its notebook
// or tags, so each of those reads looked every due card up by its text id.
//
// The index is a table of the connection's temporary schema (see
// temp_mirror.h), kept equal to the join of `review_states` and live `cards`
// by temporary triggers on both (and on `card_tags` for the tag rows): each
// write to a state or a card refreshes the row of every card id it touches,
// old and new. A connection builds it on
// its first call of ensure_review_due_index (one read of every state) and
// keeps it until it closes; a rolled-back transaction takes its changes to
// the index with it.
//
// A commit through another connection goes around the triggers; the index is
// then built again from the file (see temp_mirror.h).
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The queries read the table temp.review_due_index: columns card_id, due
// (as in `review_states`), notebook_id (as in `cards`) and state_rowid (the
// state's rowid, which orders states of one due time as the file's due
// index does), with indexes on (due, state_rowid) and on (notebook_id, due,
// state_rowid); and temp.review_due_tags, one row per tag of each of
// those cards: tag_id (as in `card_tags`), card_id and due, keyed by
// (tag_id, card_id). Call it inside the transaction of the reads (see
// read_through_mirrors). Builds both and their triggers when this connection
// has none yet. Database error when the tables cannot be read or no
// transaction is open.
Status ensure_review_due_index(db::Connection& conn);

// Whether this connection has the index, equal to the file, without building
// it (see has_temp_mirror). Same transaction rule and errors as above.
Result<bool> has_review_due_index(db::Connection& conn);

}  // namespace stackmere::repo
