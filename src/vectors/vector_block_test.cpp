// The resident block against the reference: the candidates it hands back,
// ranked as a full scan is ranked, are exactly the best of a full exact scan
// in row-id order, ties, near-ties, irregular vectors and filters included;
// puts, removals and out-of-order row ids keep it so.
#include "vectors/vector_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "vectors/cosine.h"

namespace stackmere::vectors {
namespace {

constexpr size_t kDepth = 40;

struct Stored {
  int64_t rowid;
  std::string chunk;
  std::string document;
  int64_t page;
  std::vector<float> vector;
};

// The reference: every row scored exactly in row-id order, positive scores
// kept, a stable sort best first, cut to the depth.
ScoredChunks full_scan(std::vector<Stored> rows, std::span<const float> query, const VectorFilter& filter) {
  std::sort(rows.begin(), rows.end(), [](const Stored& a, const Stored& b) { return a.rowid < b.rowid; });
  ScoredChunks scored;
  for (const Stored& row : rows) {
    if (std::find(filter.document_ids.begin(), filter.document_ids.end(), row.document) == filter.document_ids.end())
      continue;
    if (filter.pages && (row.page < filter.pages->first || row.page > filter.pages->second)) continue;
    scored.emplace_back(row.chunk, cosine_score(query, row.vector));
  }
  std::erase_if(scored, [](const auto& e) { return !(e.second > 0.0f); });
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (scored.size() > kDepth) scored.resize(kDepth);
  return scored;
}

ScoredChunks ranked(const VectorBlock& block, std::span<const float> query, const VectorFilter& filter) {
  ScoredChunks found = block.candidates(query, filter, kDepth);
  std::erase_if(found, [](const auto& e) { return !(e.second > 0.0f); });
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (found.size() > kDepth) found.resize(kDepth);
  return found;
}

VectorRow row_of(const Stored& s) { return VectorRow{s.rowid, s.chunk, s.document, s.page, s.page, s.vector}; }

TEST(VectorBlock, SameRankingAndTiesAsAFullExactScan) {
  constexpr size_t kDims = 37;  // not a whole number of lanes
  std::mt19937 rng(11);
  std::normal_distribution<float> normal;
  std::vector<Stored> rows;
  auto random_vector = [&] {
    std::vector<float> v(kDims);
    for (float& x : v) x = normal(rng);
    return v;
  };
  const std::vector<float> repeated = random_vector();
  for (int64_t i = 0; i < 3000; ++i) {
    std::vector<float> v = random_vector();
    if (i % 50 == 7) v = repeated;  // equal scores: stored order decides
    if (i % 50 == 8) {              // a near-tie of the repeated one, one unit of rounding away
      v = repeated;
      v[3] = std::nextafter(v[3], 10.0f);
    }
    if (i % 97 == 0) v.assign(kDims, 0.0f);        // scores 0
    if (i % 211 == 0) v[0] = 1e25f;                // outside the rounding bound
    if (i % 223 == 0) v[1] = std::nanf("");        // never ranked
    if (i % 227 == 0) v.resize(kDims - 1);         // another length scores 0
    rows.push_back({i * 3 + 1, "c" + std::to_string(i), "d" + std::to_string(i % 5), i % 40, v});
  }
  VectorBlock block("m", kDims);
  // Stored out of row-id order: the block keeps row-id order all the same.
  std::vector<Stored> shuffled = rows;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (const Stored& s : shuffled) block.put(row_of(s));
  block.settle();

  const VectorFilter all{{"d0", "d1", "d2", "d3", "d4"}, std::nullopt};
  const VectorFilter some{{"d1", "d3", "ghost"}, std::make_pair(int64_t{5}, int64_t{20})};
  std::vector<std::vector<float>> queries{repeated};
  for (int q = 0; q < 20; ++q) queries.push_back(random_vector());
  std::vector<float> skewed = repeated;
  skewed[0] = 1e20f;  // the query itself outside the bound: every row exactly
  queries.push_back(skewed);
  for (const auto& query : queries) {
    EXPECT_EQ(ranked(block, query, all), full_scan(rows, query, all));
    EXPECT_EQ(ranked(block, query, some), full_scan(rows, query, some));
  }
  EXPECT_TRUE(block.candidates(std::vector<float>(kDims, 0.0f), all, kDepth).empty());
  EXPECT_TRUE(block.candidates(std::vector<float>(kDims + 1, 1.0f), all, kDepth).empty());

  // Replace a third, remove a third: still the reference's answer.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i % 3 == 0) {
      rows[i].vector = random_vector();
      block.put(row_of(rows[i]));
    } else if (i % 3 == 1) {
      block.remove(rows[i].rowid);
    }
  }
  std::erase_if(rows, [&](const Stored& s) { return (s.rowid - 1) / 3 % 3 == 1; });
  block.settle();
  // Vectors of another length are not held: they can never score.
  EXPECT_EQ(block.size(), static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const Stored& s) {
              return s.vector.size() == kDims;
            })));
  for (const auto& query : queries) EXPECT_EQ(ranked(block, query, all), full_scan(rows, query, all));
}

TEST(FastDot, AgreesWithTheSequentialSumWithinItsMargin) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> uniform(-1, 1);
  for (size_t n : {1u, 7u, 16u, 33u, 1024u, 3072u}) {
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; ++i) a[i] = uniform(rng), b[i] = uniform(rng);
    double exact = 0, sequential = 0;
    float seq = 0;
    for (size_t i = 0; i < n; ++i) exact += double(a[i]) * b[i], seq += a[i] * b[i];
    sequential = seq;
    const double norms = std::sqrt(sum_of_squares(a)) * std::sqrt(sum_of_squares(b));
    EXPECT_LE(std::abs(fast_dot(a.data(), b.data(), n) - sequential) / norms, dot_rounding_margin(n)) << n;
    EXPECT_NEAR(fast_dot(a.data(), b.data(), n), exact, 1e-3 * norms) << n;
  }
}

}  // namespace
}  // namespace stackmere::vectors
