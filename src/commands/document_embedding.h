// An embedding run over documents: every chunk of the given documents that
// has no vector for the model yet is embedded, 16 chunks per request, each
// batch stored as soon as it comes back, until nothing is left, the run is
// cancelled or a step fails. What a run leaves undone is found again by the
// next run, since the pending query skips chunks that already have a vector.
//
// What this file deliberately does not do: load settings, register the
// request or emit events (the command body does that and hands in the
// embedder and the progress callback), or retry a failed batch.
//
// Threading: call from a pool thread. The database mutex of `state` is taken
// around each database step only: the first count; the pending query; the
// upsert together with the recount after it, at most about once a second
// (between recounts the coverage grows by each stored batch); the final
// count. It is never held while the
// embedder runs, nor while `on_batch` is called. The cancel flag is read
// without any lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/app_state.h"
#include "repo/chunk_embeddings.h"

namespace stackmere::commands {

inline constexpr size_t kEmbeddingBatch = 16;

// Turns the embedding texts of one batch into one vector per text, in order.
using BatchEmbedder = std::function<Result<std::vector<std::vector<float>>>(const std::vector<std::string>& texts)>;
// Told the coverage right after each batch was stored.
using BatchStored = std::function<void(const repo::EmbeddingCoverage& coverage)>;

// Runs the loop for `model` (already trimmed, not empty). Before each batch
// the cancel flag is checked; a set flag ends the run with the coverage at
// that moment (a success). An embedder that fails while the flag is set
// (its request ended by the cancel) ends the run the same way: nothing of
// that batch is stored and no error is reported. A batch that comes back
// whole is stored even when the flag rose meanwhile. Success: the final coverage of the documents.
// Failure: the first error (embedder or Database); the batches stored before
// it stay, the failing batch is stored wholly or not at all, and `on_batch`
// is not called for it. An embedder that returns a different number of
// vectors than texts fails the run with a Model error and stores nothing of
// that batch.
Result<repo::EmbeddingCoverage> run_document_embedding(AppState& state, const std::atomic<bool>& cancelled,
                                                       const std::vector<std::string>& document_ids,
                                                       const std::string& model, const BatchEmbedder& embed,
                                                       const BatchStored& on_batch);

}  // namespace stackmere::commands
