// The card origin index: for every card of the library, deleted ones
// included, its id, its document, its creation time and whether it is
// deleted, ordered by document and, for live cards, by creation time. It
// serves the reads and writes that go by those columns: removing a document
// lets go of every card taken from it (deleted ones too), and the reading
// activity counts and lists the live cards made in a range of days. The
// file's own document index leaves deleted cards out and it has none on
// creation time, so each of those read the whole cards table.
//
// The index is a table of the connection's temporary schema (see
// temp_mirror.h), kept equal to `cards` by temporary triggers on it. A
// connection builds it on its first call of ensure_card_origin_index (one
// read of every card) and keeps it until it closes; a rolled-back
// transaction takes its changes to the index with it. A commit through
// another connection goes around the triggers; the index is then built
// again from the file.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

// The queries read the table temp.card_origins: columns card_id,
// document_id, created_at (each as id, document_id and created_at in
// `cards`) and deleted (1 when deleted_at is set, else 0), with an index on
// document_id (cards with a document) and one on created_at (live cards:
// the query says deleted = 0). Call it inside the transaction that uses it,
// saying whether that transaction writes (see temp_mirror.h). Builds the
// index and its triggers when this connection has none yet. Database error
// when the cards cannot be read or no transaction is open.
Status ensure_card_origin_index(db::Connection& conn, MirrorUse use);

}  // namespace stackmere::repo
