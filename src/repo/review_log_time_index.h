// The review log time index: every review log's id and time, ordered by
// time. The review statistics build it only for a library with a log whose
// time is not an integer (they count by day otherwise, see
// review_log_days.h); they then count today's reviews and walk back over the
// days with reviews for the streak through it, and the activity reads its
// review times through it while the connection has it. The file has no index
// on review time, so each of those would read every log ever written.
//
// The index is a table of the connection's temporary schema (see
// temp_mirror.h), kept equal to `review_logs` by temporary triggers on it. A
// connection builds it on its first call of ensure_review_log_time_index (one
// read of every log) and keeps it until it closes; a rolled-back transaction
// takes its changes to the index with it.
//
// A commit through another connection goes around the triggers; the index is
// then built again from the file (see temp_mirror.h).
//
// What this file deliberately does not do: hold a log without an id (the
// program gives every log one; its copy would fail the write).
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The queries read the table temp.review_log_times: columns log_id and
// reviewed_at (as id and reviewed_at in `review_logs`), with an index on
// reviewed_at. Call it inside the transaction of the reads (see
// read_through_mirrors). Builds the index and its triggers when this
// connection has none yet. Database error when the logs cannot be read or no
// transaction is open.
Status ensure_review_log_time_index(db::Connection& conn);

}  // namespace stackmere::repo
