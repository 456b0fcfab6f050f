// The full-text query builder; see match_query.h.
#include "repo/match_query.h"

#include <unicode/uchar.h>

#include <unordered_set>

#include "base/unicode_text.h"

namespace stackmere::repo {

bool has_letter_or_digit(std::string_view word) {
  size_t i = 0;
  while (i < word.size()) {
    const auto c = static_cast<UChar32>(text::next_code_point(word, i));
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) return true;
  }
  return false;
}

std::vector<std::string> query_words(std::string_view query) {
  std::vector<std::string> words;
  std::string current;
  size_t i = 0;
  while (i < query.size()) {
    const size_t start = i;
    const char32_t c = text::next_code_point(query, i);
    if (text::is_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(query.substr(start, i - start));
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::vector<std::string> match_words(std::string_view query) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  for (std::string& word : query_words(query)) {
    std::erase(word, '"');
    // FTS5 reads the query as a C string: a NUL would end it inside the
    // quotes and fail the whole search with "unterminated string".
    std::erase(word, '\0');
    if (word.empty() || !has_letter_or_digit(word)) continue;
    // A word again adds nothing to what an AND matches, but FTS5 scores and
    // snippets every phrase at every hit: a paste of one word two thousand
    // times held the command thread for minutes.
    if (!seen.insert(text::to_lower(word)).second) continue;
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> fts_prefix_terms(std::string_view query) {
  std::vector<std::string> terms;
  for (const std::string& word : match_words(query)) terms.push_back("\"" + word + "\"*");
  return terms;
}

std::optional<std::string> build_match_query(std::string_view query) {
  std::vector<std::string> terms = fts_prefix_terms(query);
  if (terms.empty()) return std::nullopt;
  std::string match = terms.front();
  for (size_t i = 1; i < terms.size(); ++i) match += " AND " + terms[i];
  return match;
}

}  // namespace stackmere::repo
