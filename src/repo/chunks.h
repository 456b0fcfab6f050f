// The chunk store: a document's retrieval chunks in `document_chunks` with
// their full-text rows in `document_chunks_fts`, replaced whole on every
// indexing; clearing a document's whole text index; and the per-document
// index figures of the assistant's sources panel.
//
// Not here: cutting the text into chunks (llm/chunker.h), the chapter outline
// read back from chunk headings (repo/chunk_outline.h), vectors (written by
// the embedding code; a chunk's vectors go with it by the schema's cascade).
//
// Threading: every function takes the open connection and must be called
// while holding the database mutex; none locks on its own. None checks that
// the document exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "text/chunker.h"

namespace stackmere::repo {

// In one transaction: deletes the document's chunk rows and chunk full-text
// rows, then inserts each chunk (a new id, `ord` = its position from 0) and its
// full-text row. Touches nothing else (not `content_indexed_at`). An empty
// list only deletes. On failure (an unknown document fails on the chunks'
// foreign key as soon as there is one chunk) everything is rolled back and
// the document keeps its old chunks.
Status store_document_chunks(db::Connection& conn, const std::string& document_id,
                             const std::vector<text::DocumentChunk>& chunks);

// In one transaction: deletes the document's page-text rows, chunk full-text
// rows and chunks (their vectors go by cascade) and sets its
// `content_indexed_at` to NULL. On failure nothing is changed.
Status clear_document_index(db::Connection& conn, const std::string& document_id);

struct SourceIndexState {
  std::string document_id;
  std::string title;
  std::optional<int64_t> content_indexed_at;  // null: never indexed, or cleared
  int64_t chunks = 0;
  int64_t embedded = 0;             // chunks with a vector of the current model
  std::vector<std::string> models;  // every model with a vector for one of its chunks
};

// The figures of every listed document that exists, ordered by title without
// regard to ASCII case; an id given twice gives one entry. `model` is the
// current embedding model (empty when none is chosen). No ids: an empty list
// without touching the database.
Result<std::vector<SourceIndexState>> document_index_states(db::Connection& conn,
                                                            const std::vector<std::string>& document_ids,
                                                            const std::string& model);

// The page's JSON form: documentId, title, contentIndexedAt, chunks, embedded, models.
Json source_index_state_to_json(const SourceIndexState& state);

}  // namespace stackmere::repo
