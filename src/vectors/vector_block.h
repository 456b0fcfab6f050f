// The embeddings of one model held in memory for retrieval: one contiguous
// block of floats with a row per stored vector (its components, then its
// norm beside them), the rows in the order of the stored table's row ids,
// each with its chunk, document and pages. A question is answered by one
// pass over the block with the vectorised dot product and a bounded heap
// of the best few, then the survivors are scored again exactly as
// `cosine_score` scores them, so the ranking and its ties are those of a
// full exact scan in row-id order.
//
// What this file deliberately does not do: read the database (the caller
// hands in rows), decide when the block is stale, or lock (ResidentVectors
// in resident_vectors.h does).
//
// Threading: const member functions may run on many threads at once;
// `put` and `remove` need the caller to keep every reader out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stackmere::vectors {

// One stored vector as the database holds it.
struct VectorRow {
  int64_t rowid = 0;
  std::string chunk_id;
  std::string document_id;
  int64_t page_start = 0;
  int64_t page_end = 0;
  std::vector<float> vector;
};

// Which rows a question may see: these documents, and with a page range only
// chunks overlapping it.
struct VectorFilter {
  std::vector<std::string> document_ids;
  std::optional<std::pair<int64_t, int64_t>> pages;  // inclusive
};

// A chunk id with its exact cosine score.
using ScoredChunks = std::vector<std::pair<std::string, float>>;

class VectorBlock {
 public:
  VectorBlock(std::string model, size_t dims);
  VectorBlock(const VectorBlock&) = delete;
  VectorBlock& operator=(const VectorBlock&) = delete;

  const std::string& model() const { return model_; }
  size_t dims() const { return dims_; }
  size_t size() const { return live_; }
  // Bytes held by the floats and the per-row records (not counting strings).
  size_t resident_bytes() const;

  // Adds or replaces the row with this row id. A vector of another length
  // than the block's is taken as a removal: it can never score above 0.
  void put(VectorRow row);
  // Forgets the row with this row id; unknown ids are ignored.
  void remove(int64_t rowid);

  // After a series of put and remove: drops removed rows once they are a
  // quarter of the block, and restores row-id order if a put broke it.
  void settle();

  // Every row that can be among the `depth` best positive cosine scores of
  // `query` within the filter, each with its exact score, in row-id order.
  // The caller ranks them (stable, best first) as it would rank a full scan.
  ScoredChunks candidates(std::span<const float> query, const VectorFilter& filter, size_t depth) const;

 private:
  struct Entry {
    int64_t rowid;
    uint32_t document;  // index into documents_
    bool live;
    bool regular;  // squared length a normal float well inside the range: the rounding bound holds
    int64_t page_start;
    int64_t page_end;
    std::string chunk_id;
  };

  float* row_data(size_t slot) { return data_.data() + slot * stride_; }
  const float* row_data(size_t slot) const { return data_.data() + slot * stride_; }
  void write_row(size_t slot, const VectorRow& row);
  uint32_t document_index(const std::string& id);

  std::string model_;
  size_t dims_;
  size_t stride_;  // dims_ + 1 for the norm, rounded up to whole 32-byte groups
  std::vector<float> data_;  // entries_.size() rows of stride_ floats
  std::vector<Entry> entries_;  // ascending rowid
  std::unordered_map<int64_t, size_t> slot_of_;
  size_t live_ = 0;
  bool sorted_ = true;
  std::vector<std::string> documents_;
  std::unordered_map<std::string, uint32_t> document_of_;
};

}  // namespace stackmere::vectors
