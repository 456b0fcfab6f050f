// Implementation of the chunk fixtures; see chunk_rows.h.
#include "testing/chunk_rows.h"

#include <gtest/gtest.h>

#include "repo/chunk_embeddings.h"
#include "repo/chunks.h"

namespace stackmere::testing {

// Stores the chunks through the repo, then reads their ids back with a query, since the store call
// is used here only for its status. A failed store or prepare marks the test failed and returns an
// empty list.
std::vector<std::string> store_chunks(AppState& state, const std::string& document_id,
                                      const std::vector<ChunkRow>& chunks) {
  std::vector<text::DocumentChunk> rows;
  // The braces fill DocumentChunk by position, heading before the pages, which is not the order of
  // ChunkRow's own fields.
  for (const ChunkRow& c : chunks) rows.push_back({c.text, c.heading, c.page_start, c.page_end});
  // Held until the return, so the write and the read-back happen under one lock.
  auto conn = state.db.lock();
  if (Status stored = repo::store_document_chunks(*conn, document_id, rows); !stored.ok()) {
    ADD_FAILURE() << stored.error().message();
    return {};
  }
  std::vector<std::string> ids;
  auto stmt = conn->prepare("SELECT id FROM document_chunks WHERE document_id = ?1 ORDER BY ord");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return {};
  }
  stmt.value().bind(1, document_id);
  while (true) {
    Result<bool> row = stmt.value().step();
    if (!row.ok()) {
      ADD_FAILURE() << row.error().message();
      // A failed step ends the loop and the ids gathered so far are returned; the test has already
      // been marked as failed.
      break;
    }
    if (!row.value()) break;
    ids.push_back(stmt.value().get_text(0));
  }
  return ids;
}

// Passes a batch of one chunk id and its vector to the upsert, under its own lock.
void store_vector(AppState& state, const std::string& chunk_id, const std::string& model,
                  const std::vector<float>& vector) {
  auto conn = state.db.lock();
  if (Status stored = repo::upsert_chunk_embeddings(*conn, model, {{chunk_id, vector}}); !stored.ok())
    ADD_FAILURE() << stored.error().message();
}

}  // namespace stackmere::testing
