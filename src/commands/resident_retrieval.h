// Passage retrieval over the resident vectors: the vector half of hybrid
// retrieval scored from the block in memory (vectors/resident_vectors.h)
// instead of every stored vector read back through SQLite per question, with
// the same ranking and ties as repo::stored_vector_ranking.
//
// Before each scan the block is brought up to date under the database mutex
// from what changed since the last question: the rows RowChangeLog lists are
// read again, so a document indexed again or removed, a batch of an
// embedding run, or an upsert replacing a vector reaches it; a change of
// model or vector length, a commit by another connection (PRAGMA
// data_version) or an overflowing log builds it again from the table, a page
// of rows per hold of the mutex. A restore is applied before the database
// opens, so a process always starts without a block.
//
// Threading: pool threads. The database mutex is held only for each read
// (the change check with the rows it names, each page of a load, the
// passages read back); the full-text ranking reads on a read-only
// connection of its own (db::open_reader) without it; the scan runs under the block's
// shared lock alone, so other commands are answered while it runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/app_state.h"
#include "repo/passage_ranking.h"
#include "repo/passages.h"

namespace stackmere::commands {

// The vector ranking of `query` among the documents' chunks stored under
// `model` (only chunks overlapping `range` when given): positive scores,
// best first, equal scores in stored order, cut to repo::kRankingDepth.
// Failure: Database, after which the block is let go.
Result<repo::RankedChunks> resident_vector_ranking(AppState& state, const std::vector<std::string>& document_ids,
                                                   const std::optional<repo::PageRange>& range,
                                                   const std::vector<float>& query, const std::string& model);

// What repo::hybrid_passage_search answers, with the vector half from the
// resident block and the mutex taken around each database step.
Result<std::vector<repo::Passage>> retrieve_hybrid_passages(AppState& state,
                                                            const std::vector<std::string>& document_ids,
                                                            const std::optional<repo::PageRange>& range,
                                                            const std::string& question,
                                                            const std::optional<std::vector<float>>& query_vector,
                                                            const std::string& model, size_t limit);

}  // namespace stackmere::commands
