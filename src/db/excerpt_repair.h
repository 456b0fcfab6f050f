// The one-off repair of excerpt texts stored before excerpts were normalised
// on capture: every stored excerpt is rewritten in the clean form of
// lib/excerpt_text.h. The migration runner calls it once, right after
// version 12 commits; nothing else should.
//
// Threading: the caller owns the connection (start-up, main thread).
#pragma once

#include <cstdint>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::db {

// Reads every card with an excerpt (soft-deleted cards included) into memory,
// then updates, one by one and each in its own implicit transaction, those
// whose normalised text differs byte for byte; `modified_at` is not touched
// and the card index trigger re-indexes each rewritten row. Returns the number
// of rows changed and, when it is at least 1, logs "normalized {} stored
// excerpts" under "app_lib::db". A failing read or update returns its
// Database error at once; rows updated before it stay updated.
Result<int64_t> repair_excerpt_text(Connection& conn);

}  // namespace stackmere::db
