// The page-text index: one `document_pages_fts` row per non-blank page of a
// document's extracted text, whether a document has been indexed, and the
// full-text search over it that the search screen uses.
//
// Not here: the retrieval chunks written in the same indexing call
// (repo/chunks.h), clearing a document's index (also repo/chunks.h).
//
// Threading: every function takes the open connection and must be called
// while holding the database mutex; none locks on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

struct PageRow {
  int64_t page = 0;
  std::string_view text;  // borrowed from the caller's pages for the call
};

// In one transaction: deletes the document's page rows, inserts one row per
// page whose text is not blank after trimming Unicode White_Space (the page
// number and text as given, untrimmed, in the given order), and sets the
// document's `content_indexed_at` to `indexed_at`. On failure everything is
// rolled back: the old rows and time stay.
Status index_document_pages(db::Connection& conn, const std::string& document_id, const std::vector<PageRow>& pages,
                            int64_t indexed_at);

// Whether document `document_id`'s page text has been indexed (its
// `content_indexed_at` is set). An unknown document fails with "Query
// returned no rows".
Result<bool> is_document_indexed(db::Connection& conn, const std::string& document_id);

struct ContentSearchHit {
  std::string document_id;
  std::string title;
  int64_t page = 0;
  std::string snippet;  // hits wrapped in [mark]…[/mark], cut ends shown as "…"
};

// Pages matching every word of `query` as a word prefix, best match first, at
// most `limit` (negative: no limit). A query without words gives an empty list
// without touching the database. A failing query (FTS5 syntax included) is a
// Database error.
Result<std::vector<ContentSearchHit>> search_page_text(db::Connection& conn, std::string_view query, int64_t limit);

// The page's JSON form: documentId, title, page, snippet.
Json content_search_hit_to_json(const ContentSearchHit& hit);

}  // namespace stackmere::repo
