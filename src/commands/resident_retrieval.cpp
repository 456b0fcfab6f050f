// Implementation of retrieval over the resident vectors; see
// resident_retrieval.h.
//
// Lock order: the block's refresh lock, then the database mutex for one read
// at a time, then (the database mutex released) the block's write lock. The
// full-text ranking runs on a read-only connection of its own.
#include "commands/resident_retrieval.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "db/database.h"
#include "db/row_change_log.h"
#include "repo/chunk_embeddings.h"
#include "vectors/vector_block.h"

namespace stackmere::commands {

namespace {

// Rows read per hold of the database mutex while loading or catching up:
// at 1,024 components about 4 MB, a few milliseconds.
constexpr size_t kRowsPerHold = 1024;

using vectors::ResidentVectors;
using vectors::VectorBlock;
using vectors::VectorRow;

// Reads the whole table for `model` into a new block, a page per hold.
Result<std::unique_ptr<VectorBlock>> load_block(AppState& state, const std::string& model, size_t dims) {
  auto block = std::make_unique<VectorBlock>(model, dims);
  int64_t after = 0;
  while (true) {
    std::vector<VectorRow> rows;
    {
      auto conn = state.db.lock();
      SM_TRY_ASSIGN(rows, repo::stored_vectors_after(*conn, model, after, kRowsPerHold));
    }
    if (rows.empty()) break;
    after = rows.back().rowid;
    for (VectorRow& row : rows) block->put(std::move(row));
  }
  block->settle();
  return block;
}

// What the change check found: nothing to do, rows to read again, or a
// block that must be built again.
struct Check {
  bool rebuild = false;
  int64_t data_version = 0;
  std::vector<int64_t> changed;
};

Result<Check> check_changes(AppState& state, const std::string& model, size_t dims) {
  const std::optional<ResidentVectors::Identity>& held = state.resident_vectors.identity();
  auto conn = state.db.lock();
  Check check;
  SM_TRY_ASSIGN(check.data_version, conn->data_version());
  db::RowChangeLog& log = conn->row_changes();
  check.rebuild = !held || held->model != model || held->dims != dims || held->data_version != check.data_version ||
                  !log.watching();
  if (!check.rebuild) {
    db::RowChangeLog::Changes changes = log.take();
    check.rebuild = changes.overflowed;
    check.changed = std::move(changes.rowids);
  }
  // From here on every change is recorded, the load's own time included.
  if (check.rebuild) log.watch(repo::kEmbeddingTable);
  return check;
}

// Reads the listed rows again, a page per hold, and patches the block.
Status apply_changes(AppState& state, const std::string& model, std::vector<int64_t> changed) {
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (size_t start = 0; start < changed.size(); start += kRowsPerHold) {
    const std::vector<int64_t> page(changed.begin() + static_cast<std::ptrdiff_t>(start),
                                    changed.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(changed.size(), start + kRowsPerHold)));
    std::vector<VectorRow> rows;
    {
      auto conn = state.db.lock();
      SM_TRY_ASSIGN(rows, repo::stored_vectors_with_rowids(*conn, model, page));
    }
    state.resident_vectors.modify([&](VectorBlock& block) {
      for (int64_t rowid : page) block.remove(rowid);
      for (VectorRow& row : rows) block.put(std::move(row));
    });
  }
  return {};
}

// Brings the block for (model, dims) up to date. Call holding the refresh
// lock and not the database mutex.
Status refresh_block(AppState& state, const std::string& model, size_t dims) {
  // Another connection committing again and again during each load is the
  // only way to need a third.
  constexpr int kLoads = 3;
  SM_TRY_ASSIGN(Check check, check_changes(state, model, dims));
  for (int load = 0; load < kLoads; ++load) {
    if (check.rebuild) {
      // Let the old block go first: two blocks of a large library at once
      // would double what the assistant holds.
      state.resident_vectors.replace(nullptr, 0);
      SM_TRY_ASSIGN(std::unique_ptr<VectorBlock> block, load_block(state, model, dims));
      state.resident_vectors.replace(std::move(block), check.data_version);
      check.changed.clear();
    }
    // What changed while the block was loaded or patched is read again,
    // until a check finds nothing more.
    while (true) {
      SM_TRY(apply_changes(state, model, std::move(check.changed)));
      SM_TRY_ASSIGN(check, check_changes(state, model, dims));
      if (check.rebuild) break;
      if (check.changed.empty()) return {};
    }
  }
  return AppError::database("the stored vectors kept changing while they were read");
}

// The full-text ranking read on a connection of its own, so a question whose
// words are in every chunk does not stop the other commands while FTS5
// scores them all. A database without a file (in memory) is read under the
// mutex instead.
Result<std::vector<std::string>> keyword_ranking(AppState& state, const std::vector<std::string>& document_ids,
                                                 const std::optional<repo::PageRange>& range,
                                                 const std::string& question) {
  std::string path;
  {
    auto conn = state.db.lock();
    if (const char* file = sqlite3_db_filename(conn->raw(), "main")) path = file;
  }
  if (!path.empty()) {
    if (Result<db::Connection> reader = db::open_reader(path); reader.ok())
      return repo::keyword_passage_ranking(*reader, document_ids, range, question);
  }
  auto conn = state.db.lock();
  return repo::keyword_passage_ranking(*conn, document_ids, range, question);
}

}  // namespace

Result<repo::RankedChunks> resident_vector_ranking(AppState& state, const std::vector<std::string>& document_ids,
                                                   const std::optional<repo::PageRange>& range,
                                                   const std::vector<float>& query, const std::string& model) {
  // An empty query scores 0 against every vector: nothing to rank.
  if (query.empty() || document_ids.empty()) return repo::RankedChunks{};
  vectors::VectorFilter filter{document_ids, std::nullopt};
  if (range) filter.pages = std::make_pair(range->from, range->to);
  vectors::ScoredChunks candidates;
  {
    auto refresh = state.resident_vectors.lock_refresh();
    Status refreshed = refresh_block(state, model, query.size());
    if (!refreshed.ok()) {
      // Rows already taken from the change log are lost with the block.
      state.resident_vectors.replace(nullptr, 0);
      return refreshed.error();
    }
  }
  candidates = state.resident_vectors.read([&](const VectorBlock* block) {
    return block ? block->candidates(query, filter, repo::kRankingDepth) : vectors::ScoredChunks{};
  });
  state.resident_vectors.after_scan();
  return repo::rank_by_score(std::move(candidates));
}

Result<std::vector<repo::Passage>> retrieve_hybrid_passages(AppState& state,
                                                            const std::vector<std::string>& document_ids,
                                                            const std::optional<repo::PageRange>& range,
                                                            const std::string& question,
                                                            const std::optional<std::vector<float>>& query_vector,
                                                            const std::string& model, size_t limit) {
  if (document_ids.empty() || limit == 0) return std::vector<repo::Passage>{};
  SM_TRY_ASSIGN(std::vector<std::string> keyword, keyword_ranking(state, document_ids, range, question));
  repo::RankedChunks by_vector;
  if (query_vector) {
    SM_TRY_ASSIGN(by_vector, resident_vector_ranking(state, document_ids, range, *query_vector, model));
  }
  const repo::RankedChunks fused = repo::fuse_rankings(keyword, by_vector, limit);
  auto conn = state.db.lock();
  return repo::fused_passages(*conn, fused);
}

}  // namespace stackmere::commands
