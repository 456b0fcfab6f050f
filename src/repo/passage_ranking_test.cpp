// The retrieval rankings: the question's MATCH terms, the cosine score, the
// vector ranking's filter and order, and reciprocal-rank fusion with its
// order of equal scores.
#include "repo/passage_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stackmere::repo {
namespace {

TEST(PassageMatchTerms, AlphanumericPiecesOfTwoOrMore) {
  struct Case {
    std::string question;
    std::vector<std::string> terms;
  };
  // Words w0 to w29 all have at least two characters, so none is dropped for length and only the
  // cap of 24 shortens the list, ending it at w23.
  std::string thirty;
  std::vector<std::string> first_24;
  for (int i = 0; i < 30; ++i) {
    const std::string word = "w" + std::to_string(i);
    thirty += word + " ";
    if (i < 24) first_24.push_back("\"" + word + "\"*");
  }
  // The slash leaves "A" and "B" as single characters, which are dropped, as are the "3" of "3.14"
  // and the "s" of "it's". The repeated "it" shows that duplicates stay.
  const Case cases[] = {
      {"What is A/B testing?", {"\"What\"*", "\"is\"*", "\"testing\"*"}},
      {"a b c ? !", {}},
      {"...", {}},
      {"Café—naïve 3.14 x²", {"\"Café\"*", "\"naïve\"*", "\"14\"*", "\"x²\"*"}},
      {"it's it's", {"\"it\"*", "\"it\"*"}},
      {thirty, first_24},
  };
  for (const Case& c : cases) EXPECT_EQ(passage_match_terms(c.question), c.terms) << c.question;
  EXPECT_EQ(passage_match_expression("What is A/B testing?"), "\"What\"* OR \"is\"* OR \"testing\"*");
  EXPECT_EQ(passage_match_expression("? !"), std::nullopt);
}

TEST(CosineScore, SinglePrecisionWithZeroForUnusableVectors) {
  struct Case {
    std::vector<float> query, stored;
    float score;
  };
  // Scaling doesn't matter: {1, 0} against {2, 0} is 2 / (1 * 2) = 1. {0.6, 0.8} has length 1, so
  // its score is the bare dot product, 0.6.
  const Case cases[] = {
      {{}, {}, 0.0f},
      {{1, 0}, {1, 0, 0}, 0.0f},
      {{1, 0}, {0, 0}, 0.0f},
      {{0, 0}, {1, 0}, 0.0f},
      {{1, 0}, {2, 0}, 1.0f},
      {{1, 0}, {-1, 0}, -1.0f},
      {{1, 0}, {0.6f, 0.8f}, 0.6f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(cosine_score(c.query, c.stored), c.score);
}

TEST(RankByScore, KeepsPositiveScoresStablyBestFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RankedChunks ranked = rank_by_score({{"neg", -0.5f}, {"a", 0.5f}, {"nan", nan}, {"zero", 0.0f}, {"b", 0.9f},
                                       {"c", 0.5f}});
  // Exact float comparison works because ranking moves the scores without recalculating them.
  EXPECT_EQ(ranked, (RankedChunks{{"b", 0.9f}, {"a", 0.5f}, {"c", 0.5f}}));
  RankedChunks many;
  // With fifty equal scores, only a stable sort followed by the cut leaves "0" to "39" in input
  // order.
  for (int i = 0; i < 50; ++i) many.emplace_back(std::to_string(i), 1.0f);
  ranked = rank_by_score(many);
  ASSERT_EQ(ranked.size(), kRankingDepth);
  EXPECT_EQ(ranked.back().first, "39");
}

TEST(FuseRankings, ReciprocalRankWithFirstAppearanceOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> keyword;
    RankedChunks vector;
    size_t limit;
    std::vector<std::string> order;
  };
  // In the first case "both" gets 1/62 + 1/61, ahead of "k" with 1/61 and "v" with 1/62. In the
  // second, k1 and v1 tie at 1/61 and k2 and v2 at 1/62, so the lists interleave. In the third, k2
  // is added before v1 but scores less, which shows that the cut comes after the sort.
  const Case cases[] = {
      {"first in both beats first in one", {"k", "both"}, {{"both", 0.9f}, {"v", 0.8f}}, 10, {"both", "k", "v"}},
      {"equal scores: keyword order, then vector order", {"k1", "k2"}, {{"v1", 1}, {"v2", 1}}, 10,
       {"k1", "v1", "k2", "v2"}},
      {"cut to the limit", {"k1", "k2"}, {{"v1", 1}}, 2, {"k1", "v1"}},
      {"nothing ranked", {}, {}, 12, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> order;
    for (const auto& [id, score] : fuse_rankings(c.keyword, c.vector, c.limit)) order.push_back(id);
    EXPECT_EQ(order, c.order) << c.name;
  }
  // "a" leads both lists, while "b" appears only at position 1 of the vector list; the equal
  // vector scores play no part.
  const RankedChunks fused = fuse_rankings({"a"}, {{"a", 1}, {"b", 1}}, 5);
  EXPECT_FLOAT_EQ(fused[0].second, 2.0f / 61.0f);
  EXPECT_FLOAT_EQ(fused[1].second, 1.0f / 62.0f);
}

}  // namespace
}  // namespace stackmere::repo
