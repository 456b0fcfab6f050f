// Fixtures for tests of embeddings and retrieval: a document's chunks stored
// through the chunk store, and vectors written straight into
// `chunk_embeddings`, so a test can lay out a small table of chunks and
// vectors by hand.
//
// Every helper fails the test (ADD_FAILURE) when its statement fails.
//
// Threading: the test's thread; each helper locks the database mutex itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/app_state.h"

namespace stackmere::testing {

struct ChunkRow {
  std::string text;
  int64_t page_start = 1;
  int64_t page_end = 1;
  std::optional<std::string> heading;
};

// Replaces the document's chunks with `chunks` (ord 0, 1, …) and returns the
// new chunk ids in ord order.
std::vector<std::string> store_chunks(AppState& state, const std::string& document_id,
                                      const std::vector<ChunkRow>& chunks);

// Stores `vector` for the chunk under `model`, replacing any earlier one.
void store_vector(AppState& state, const std::string& chunk_id, const std::string& model,
                  const std::vector<float>& vector);

}  // namespace stackmere::testing
