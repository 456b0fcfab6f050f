// Implementation of the embedding run; see document_embedding.h.
//
// Lock order: only the database mutex is taken here, for one step at a time;
// the registry's mutex is never needed (the flag is an atomic).
#include "commands/document_embedding.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace stackmere::commands {

namespace {

// A recount reads every chunk of the listed documents; done after each batch
// it made a run over a large library quadratic. Between recounts the figures
// move by what each batch stored; a recount at this interval corrects what
// another writer changed meanwhile (a document indexed again or removed,
// another run storing the same chunks).
constexpr std::chrono::seconds kRecountInterval{1};

}  // namespace

Result<repo::EmbeddingCoverage> run_document_embedding(AppState& state, const std::atomic<bool>& cancelled,
                                                       const std::vector<std::string>& document_ids,
                                                       const std::string& model, const BatchEmbedder& embed,
                                                       const BatchStored& on_batch) {
  // The run walks forward from its last batch; only a query from the start
  // that finds nothing ends it, so chunks stored behind the walk meanwhile
  // (a document indexed again) are still embedded.
  std::optional<repo::ChunkPosition> after;
  repo::EmbeddingCoverage coverage;
  auto counted_at = std::chrono::steady_clock::now();
  {
    auto conn = state.db.lock();
    SM_TRY_ASSIGN(coverage, repo::embedding_counts(*conn, document_ids, model));
  }
  while (!cancelled.load()) {
    std::vector<repo::PendingChunk> pending;
    {
      auto conn = state.db.lock();
      SM_TRY_ASSIGN(pending, repo::pending_embedding_chunks(*conn, document_ids, model, kEmbeddingBatch, after));
    }
    if (pending.empty()) {
      if (!after) break;
      after.reset();
      continue;
    }
    after = pending.back().position;

    std::vector<std::string> texts;
    texts.reserve(pending.size());
    for (const repo::PendingChunk& chunk : pending) texts.push_back(chunk.embedding_text);
    Result<std::vector<std::vector<float>>> embedded = embed(texts);
    // A batch cut short by the cancel is not a failure: the run ends as if
    // the cancel had come before it, and the next run embeds it again.
    if (!embedded.ok() && cancelled.load()) break;
    SM_TRY_ASSIGN(std::vector<std::vector<float>> vectors, std::move(embedded));
    // embed_texts already checks the count; a short answer must never pair
    // a vector with the wrong chunk.
    if (vectors.size() != pending.size())
      return AppError::model("asked for " + std::to_string(pending.size()) + " embeddings and received " +
                             std::to_string(vectors.size()));

    std::vector<std::pair<std::string, std::vector<float>>> rows;
    rows.reserve(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) rows.emplace_back(pending[i].chunk_id, std::move(vectors[i]));
    {
      auto conn = state.db.lock();
      SM_TRY(repo::upsert_chunk_embeddings(*conn, model, rows));
      const auto now = std::chrono::steady_clock::now();
      if (now - counted_at >= kRecountInterval) {
        SM_TRY_ASSIGN(coverage, repo::embedding_counts(*conn, document_ids, model));
        counted_at = now;
      } else {
        // Every stored chunk was pending when read, so each adds one.
        coverage.embedded = std::min(coverage.chunks, coverage.embedded + static_cast<int64_t>(rows.size()));
      }
    }
    if (on_batch) on_batch(coverage);
  }
  auto conn = state.db.lock();
  return repo::embedding_counts(*conn, document_ids, model);
}

}  // namespace stackmere::commands
