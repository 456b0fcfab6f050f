// The review log days: how many review logs fall on each day (UTC day
// numbers, floor division of the time by a day's milliseconds). It serves the
// review statistics, which count today's reviews and walk back over the days
// with reviews for the streak: a few thousand days at most where the log
// times hold a row per review, so the first statistics after a start read the
// logs once without sorting them, and later ones read only the days.
//
// Logs whose time is not an integer (only a hand-edited file has them) are
// counted apart, on a day no time falls on: the statistics then take the log times instead,
// whose comparisons and errors for such values are the ones the statistics
// have always given.
//
// The table lives in the connection's temporary schema (see temp_mirror.h),
// kept equal to `review_logs` by temporary triggers on it; a connection builds
// it on its first call of ensure_review_log_days and keeps it until it closes;
// a rolled-back transaction takes its changes with it. A commit through
// another connection goes around the triggers; the table is then built again
// from the file (see temp_mirror.h).
//
// What this file deliberately does not do: follow an INSERT OR REPLACE into
// `review_logs` over a log of the same id (it fires no delete trigger for the
// row it replaces, so that log would stay counted). The program only inserts
// new logs and deletes them by id.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include <cstdint>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The day on which the logs whose time is not an integer are counted: below
// the day of the earliest 64-bit time by far.
inline constexpr int64_t kOddLogsDay = INT64_MIN / 2;

// The queries read the table temp.review_log_days: columns day (its key) and
// reviews (how many logs fall on it); a day with no logs left is removed.
// Call it inside the transaction of the reads (see read_through_mirrors).
// Builds the table and its triggers when this connection has none yet.
// Database error when the logs cannot be read or no transaction is open.
Status ensure_review_log_days(db::Connection& conn);

}  // namespace stackmere::repo
