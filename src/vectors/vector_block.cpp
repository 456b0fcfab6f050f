// Implementation of the resident block of one model's vectors; see
// vector_block.h.
#include "vectors/vector_block.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <queue>

#include "vectors/cosine.h"

namespace stackmere::vectors {

namespace {

constexpr size_t kFloatsPerGroup = 8;  // 32 bytes

// Squared lengths between these keep every partial sum of a dot product
// between two such vectors far from overflow and from the subnormal range,
// where the rounding bound of dot_rounding_margin would not hold.
bool regular_square(float squared) { return squared >= 1e-30f && squared <= 1e30f; }

}  // namespace

VectorBlock::VectorBlock(std::string model, size_t dims)
    : model_(std::move(model)),
      dims_(dims),
      stride_((dims + 1 + kFloatsPerGroup - 1) / kFloatsPerGroup * kFloatsPerGroup) {}

size_t VectorBlock::resident_bytes() const {
  return data_.capacity() * sizeof(float) + entries_.capacity() * sizeof(Entry);
}

uint32_t VectorBlock::document_index(const std::string& id) {
  auto [it, added] = document_of_.try_emplace(id, static_cast<uint32_t>(documents_.size()));
  if (added) documents_.push_back(id);
  return it->second;
}

void VectorBlock::write_row(size_t slot, const VectorRow& row) {
  float* out = row_data(slot);
  std::copy(row.vector.begin(), row.vector.end(), out);
  const float squared = sum_of_squares(row.vector);
  out[dims_] = std::sqrt(squared);
  Entry& entry = entries_[slot];
  entry.regular = regular_square(squared);
  entry.document = document_index(row.document_id);
  entry.page_start = row.page_start;
  entry.page_end = row.page_end;
  entry.chunk_id = row.chunk_id;
}

void VectorBlock::put(VectorRow row) {
  if (row.vector.size() != dims_) {
    remove(row.rowid);
    return;
  }
  auto found = slot_of_.find(row.rowid);
  if (found != slot_of_.end()) {
    Entry& entry = entries_[found->second];
    if (!entry.live) ++live_;
    entry.live = true;
    write_row(found->second, row);
    return;
  }
  const size_t slot = entries_.size();
  if (!entries_.empty() && entries_.back().rowid > row.rowid) sorted_ = false;
  entries_.push_back(Entry{row.rowid, 0, true, true, 0, 0, {}});
  data_.resize(data_.size() + stride_, 0.0f);
  slot_of_.emplace(row.rowid, slot);
  ++live_;
  write_row(slot, row);
}

void VectorBlock::remove(int64_t rowid) {
  auto found = slot_of_.find(rowid);
  if (found == slot_of_.end()) return;
  Entry& entry = entries_[found->second];
  if (entry.live) --live_;
  entry.live = false;
  entry.chunk_id.clear();
  slot_of_.erase(found);
}

void VectorBlock::settle() {
  const size_t removed = entries_.size() - live_;
  if (sorted_ && removed * 4 <= entries_.size()) return;
  std::vector<size_t> order;
  order.reserve(live_);
  for (size_t slot = 0; slot < entries_.size(); ++slot)
    if (entries_[slot].live) order.push_back(slot);
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return entries_[a].rowid < entries_[b].rowid; });
  std::vector<float> data(order.size() * stride_);
  std::vector<Entry> entries;
  entries.reserve(order.size());
  slot_of_.clear();
  for (size_t slot : order) {
    std::copy_n(row_data(slot), stride_, data.data() + entries.size() * stride_);
    slot_of_.emplace(entries_[slot].rowid, entries.size());
    entries.push_back(std::move(entries_[slot]));
  }
  data_ = std::move(data);
  entries_ = std::move(entries);
  sorted_ = true;
}

ScoredChunks VectorBlock::candidates(std::span<const float> query, const VectorFilter& filter, size_t depth) const {
  ScoredChunks out;
  if (depth == 0 || query.size() != dims_ || dims_ == 0) return out;
  const float squared = sum_of_squares(query);
  if (squared == 0.0f) return out;
  const bool query_regular = regular_square(squared);
  const float query_norm = std::sqrt(squared);

  std::vector<char> allowed(documents_.size(), 0);
  for (const std::string& id : filter.document_ids) {
    auto found = document_of_.find(id);
    if (found != document_of_.end()) allowed[found->second] = 1;
  }
  const double margin = dot_rounding_margin(dims_);
  constexpr double kAlways = std::numeric_limits<double>::infinity();

  // The approximate scores of the best `depth` so far (smallest on top), and
  // every row that may still end among them, with its approximate score.
  std::priority_queue<double, std::vector<double>, std::greater<>> best;
  std::vector<std::pair<size_t, double>> kept;
  for (size_t slot = 0; slot < entries_.size(); ++slot) {
    const Entry& entry = entries_[slot];
    if (!entry.live || !allowed[entry.document]) continue;
    if (filter.pages && (entry.page_end < filter.pages->first || entry.page_start > filter.pages->second)) continue;
    const float* row = row_data(slot);
    if (!query_regular || !entry.regular) {
      // Outside the range where the bound holds: always scored exactly.
      if (row[dims_] != 0.0f) kept.emplace_back(slot, kAlways);
      continue;
    }
    const double approx = fast_dot(query.data(), row, dims_) / (static_cast<double>(row[dims_]) * query_norm);
    if (!(approx > -margin)) continue;  // cannot be above 0 exactly
    if (best.size() < depth) {
      best.push(approx);
      kept.emplace_back(slot, approx);
    } else if (approx >= best.top() - 2 * margin) {
      kept.emplace_back(slot, approx);
      if (approx > best.top()) {
        best.pop();
        best.push(approx);
      }
    }
  }
  // A row more than twice the margin below the depth-th approximate score is
  // strictly below `depth` rows exactly, so it can be neither ranked nor tied.
  const double floor = best.size() < depth ? -kAlways : best.top() - 2 * margin;
  for (const auto& [slot, approx] : kept) {
    if (approx < floor) continue;
    out.emplace_back(entries_[slot].chunk_id, cosine_score(query, std::span<const float>(row_data(slot), dims_)));
  }
  return out;
}

}  // namespace stackmere::vectors
