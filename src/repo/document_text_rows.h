// The full-text rows of each document: which rows of the page-text index
// (document_pages_fts) and of the passage index (document_chunks_fts) hold
// a document's text. Both are full-text tables with their own content, whose
// document_id column no index orders, so taking one document's rows out
// (removing it, indexing it again) read the stored text of every document.
//
// The rows are a table of the connection's temporary schema (see
// temp_mirror.h). A full-text table fires no trigger, so this module is the
// one way its rows are taken out and the one place told of each row put in:
// every write of the two tables goes through delete_document_text_rows and
// note_document_text_row. A connection builds the table on its first call of
// ensure_document_text_rows (one read of the document column of each
// table's stored content) and keeps it until it closes; a rolled-back
// transaction takes its changes with it; a commit through another
// connection is not seen, and the table is then built again from the file.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include <string>

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

// Persisted: the two full-text tables by name.
enum class TextIndex { Pages, Chunks };

// Builds the table when this connection has none yet. Call it inside the
// transaction that writes the index, before the first of the calls below.
// Database error when the index cannot be read or no transaction is open.
Status ensure_document_text_rows(db::Connection& conn);

// Deletes every row of `document_id` from the full-text table. Database
// error on failure; the caller's transaction then rolls back.
Status delete_document_text_rows(db::Connection& conn, TextIndex index, const std::string& document_id);

// Records that the row just inserted into the full-text table (the
// connection's last inserted rowid) holds text of `document_id`. Call it
// right after that insert.
Status note_document_text_row(db::Connection& conn, TextIndex index, const std::string& document_id);

}  // namespace stackmere::repo
