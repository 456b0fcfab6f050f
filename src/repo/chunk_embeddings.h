// The stored vectors of retrieval chunks: one `chunk_embeddings` row per
// chunk and embedding model, the byte format of a stored vector, the chunks
// of documents that still lack a vector for a model (with the text each is
// embedded from), and the coverage counts the sources views show.
//
// Not here: making vectors (llm/embeddings.h), the embedding run that
// batches and reports progress (llm/document_embedding.h), or comparing
// vectors (repo/passage_ranking.h).
//
// Threading: every function that takes a connection must be called while
// holding the database mutex; none locks on its own. The format helpers are
// pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "vectors/vector_block.h"

namespace stackmere::repo {

// How many chunks a set of documents has, and how many of them carry a
// vector for one model.
struct EmbeddingCoverage {
  int64_t chunks = 0;
  int64_t embedded = 0;

  bool operator==(const EmbeddingCoverage&) const = default;
};

// Page contract: {"chunks", "embedded"}, in this order.
Json embedding_coverage_to_json(const EmbeddingCoverage& coverage);

// Where a chunk stands in the pending query's order.
struct ChunkPosition {
  std::string document_id;
  int64_t ord = 0;
};

// A chunk still without a vector for the model asked about.
struct PendingChunk {
  std::string chunk_id;
  std::string embedding_text;  // what is sent to the endpoint for it (before any model prefix)
  ChunkPosition position;
};

// The text a chunk is embedded from: the document title, then " — " and the
// trimmed heading when the heading is not blank, then two line feeds and the
// chunk text. Title and text are used as stored.
std::string chunk_embedding_text(std::string_view title, const std::optional<std::string>& heading,
                                 std::string_view text);

// Persisted format of `vec`: each component as an IEEE 754 single in
// little-endian order, 4 bytes apiece, nothing else. Must not change.
std::vector<uint8_t> encode_vector(const std::vector<float>& vector);
// Reads whole groups of 4 bytes from the start; a shorter remainder is ignored.
std::vector<float> decode_vector(const uint8_t* data, size_t size);

// Up to `limit` chunks of the listed documents without a vector for `model`,
// ordered by document id and then reading order; with `after`, only chunks
// past that position, so a run that walks forward from its last batch reads
// each chunk once instead of passing over every embedded one again. No ids
// or a limit of 0: an empty list without touching the database. Failure:
// Database.
Result<std::vector<PendingChunk>> pending_embedding_chunks(db::Connection& conn,
                                                           const std::vector<std::string>& document_ids,
                                                           const std::string& model, size_t limit,
                                                           const std::optional<ChunkPosition>& after = std::nullopt);

// Stores every (chunk id, vector) pair under `model` in one transaction,
// replacing the vector a chunk already has for that model. Failure:
// Database, with nothing of the batch stored.
Status upsert_chunk_embeddings(db::Connection& conn, const std::string& model,
                               const std::vector<std::pair<std::string, std::vector<float>>>& rows);

// The coverage of the listed documents for `model`. Unknown or repeated ids
// add nothing. No ids: {0, 0} without touching the database. Failure:
// Database.
Result<EmbeddingCoverage> embedding_counts(db::Connection& conn, const std::vector<std::string>& document_ids,
                                           const std::string& model);

// The table whose row ids RowChangeLog reports for stored vectors.
inline constexpr const char* kEmbeddingTable = "chunk_embeddings";

// Up to `limit` stored vectors of `model` with a row id above `after_rowid`,
// in row-id order, each with its chunk's document and pages. Failure:
// Database.
Result<std::vector<vectors::VectorRow>> stored_vectors_after(db::Connection& conn, const std::string& model,
                                                             int64_t after_rowid, size_t limit);

// The stored vectors of `model` among these row ids, in row-id order; ids of
// rows gone or of another model are missing from the answer. Failure:
// Database.
Result<std::vector<vectors::VectorRow>> stored_vectors_with_rowids(db::Connection& conn, const std::string& model,
                                                                   const std::vector<int64_t>& rowids);

}  // namespace stackmere::repo
