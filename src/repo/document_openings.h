// The document openings of a connection: when each document was last
// opened, ordered by that time. Opening a document stamps it one past the
// latest opening of the library, so the newest opening always sorts first;
// without an order on that column, finding the latest read every document.
//
// The openings are a table of the connection's temporary schema (see
// temp_mirror.h), kept equal to `documents` by temporary triggers on it. A
// connection builds it on its first call of ensure_document_openings (one
// read of every document) and keeps it until it closes; a rolled-back
// transaction takes its changes with it; a commit through another
// connection goes around the triggers, and it is then built again from the
// file.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

// The queries read temp.document_openings: document_id and opened_at (as id
// and last_opened_at in `documents`) of every document opened at least
// once, with an index on opened_at. Call it inside the transaction that
// reads it, saying whether that transaction writes. Database error when the
// documents cannot be read or no transaction is open.
Status ensure_document_openings(db::Connection& conn, MirrorUse use);

}  // namespace stackmere::repo
