// Implementation of the retrieval rankings; see passage_ranking.h.
#include "repo/passage_ranking.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "base/unicode_text.h"
#include "vectors/cosine.h"

namespace stackmere::repo {

namespace {

// Letters are found by property and numbers by general category, so "²" (No) counts and "x²" stays
// one piece.
bool is_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(code);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::vector<std::string> passage_match_terms(std::string_view question) {
  std::vector<std::string> terms;
  std::string piece;
  size_t piece_chars = 0;
  // Runs at every separator and must reset both variables even when the piece is dropped, or its
  // characters would leak into the next one. Length is counted in code points, so a lone "é" is
  // one character despite its two bytes. The piece holds only letters and numbers, so it can't
  // contain a double quote that would end the FTS5 string early.
  auto close_piece = [&] {
    if (piece_chars >= 2 && terms.size() < kMaxMatchTerms) terms.push_back("\"" + piece + "\"*");
    piece.clear();
    piece_chars = 0;
  };
  size_t i = 0;
  while (i < question.size()) {
    const size_t start = i;
    const char32_t c = text::next_code_point(question, i);
    if (is_alphanumeric(c)) {
      piece.append(question.substr(start, i - start));
      ++piece_chars;
    } else {
      close_piece();
    }
  }
  // A question that ends in a letter or number has no separator to close its last piece.
  close_piece();
  return terms;
}

std::optional<std::string> passage_match_expression(std::string_view question) {
  const std::vector<std::string> terms = passage_match_terms(question);
  if (terms.empty()) return std::nullopt;
  std::string expression = terms.front();
  for (size_t i = 1; i < terms.size(); ++i) expression += " OR " + terms[i];
  return expression;
}

float cosine_score(const std::vector<float>& query, const std::vector<float>& stored) {
  return vectors::cosine_score(query, stored);
}

RankedChunks rank_by_score(RankedChunks scored) {
  // The negated test also drops NaN, which compares false with everything and would break the
  // ordering the sort needs.
  std::erase_if(scored, [](const auto& entry) { return !(entry.second > 0.0f); });
  // Kept scores are positive and finite or +inf, so plain comparison agrees
  // with the total order of floats.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (scored.size() > kRankingDepth) scored.resize(kRankingDepth);
  return scored;
}

RankedChunks fuse_rankings(const std::vector<std::string>& keyword, const RankedChunks& vector, size_t limit) {
  RankedChunks fused;
  // The linear search keeps `fused` in order of first appearance, which the stable sort below
  // relies on to settle ties. Ranks count from 0, so a chunk leading both lists gets 1/61 + 1/61.
  auto add = [&fused](const std::string& id, size_t rank) {
    const float contribution = 1.0f / (static_cast<float>(rank) + 60.0f + 1.0f);
    for (auto& entry : fused) {
      if (entry.first == id) {
        entry.second += contribution;
        return;
      }
    }
    fused.emplace_back(id, contribution);
  };
  for (size_t r = 0; r < keyword.size(); ++r) add(keyword[r], r);
  // Only the position in the vector list counts here; its cosine scores are ignored.
  for (size_t r = 0; r < vector.size(); ++r) add(vector[r].first, r);
  std::stable_sort(fused.begin(), fused.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (fused.size() > limit) fused.resize(limit);
  return fused;
}

}  // namespace stackmere::repo
