// The outline of a document derived from the headings of its retrieval
// chunks: the chapter list of a document that declares none (every EPUB).
// Only reads `document_chunks`; the chunk store itself lives elsewhere.
//
// Threading: the caller holds the database mutex.
#pragma once

#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/chapters.h"

namespace stackmere::repo {

// The document's chunks in `ord` order, grouped into sections by heading
// (trimmed of Unicode white space): a new non-blank heading different from
// the current one starts a section; a blank or equal heading extends the
// current one. Blank chunks before the first heading belong to none. An id
// without chunks gives an empty list. Fails only with Database.
Result<std::vector<DocumentSection>> chunk_outline(db::Connection& conn, const std::string& document_id);

}  // namespace stackmere::repo
