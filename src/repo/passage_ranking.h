// The pure parts of passage retrieval: the full-text MATCH terms of a
// question, the cosine score of a stored vector against the question's, and
// the reciprocal-rank fusion of the keyword and vector rankings. The orders
// of equal scores are part of the result, so every sort here is stable.
//
// Not here: the statements that produce the rankings (repo/passages.h).
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::repo {

// A ranked list: chunk id and score, best first.
using RankedChunks = std::vector<std::pair<std::string, float>>;

inline constexpr size_t kRankingDepth = 40;     // entries each ranking keeps before fusion
inline constexpr size_t kMaxMatchTerms = 24;    // question words used for the full-text query

// The question cut at every character that is neither Alphabetic nor a
// number (Nd, Nl, No); pieces shorter than two characters dropped; the first
// 24 kept, in question order, duplicates included; each written "piece"*.
std::vector<std::string> passage_match_terms(std::string_view question);

// The terms joined with " OR "; none when there is no term.
std::optional<std::string> passage_match_expression(std::string_view question);

// Cosine similarity in single precision, summed in index order: 0 when the
// query is empty, the lengths differ, or either vector is all zeros.
float cosine_score(const std::vector<float>& query, const std::vector<float>& stored);

// Keeps the entries scoring above 0 (NaN is not kept), sorted best first
// (stable: equal scores keep their input order), cut to kRankingDepth.
RankedChunks rank_by_score(RankedChunks scored);

// Reciprocal-rank fusion: position r of each list adds 1/(r + 61) to its
// chunk (keyword list first, then vector list; a new id is appended), then a
// stable sort best first and the first `limit` entries.
RankedChunks fuse_rankings(const std::vector<std::string>& keyword, const RankedChunks& vector, size_t limit);

}  // namespace stackmere::repo
