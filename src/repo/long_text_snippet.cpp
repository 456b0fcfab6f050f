// The one-pass snippet of long texts; see long_text_snippet.h.
#include "repo/long_text_snippet.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/unicode_text.h"
#include "repo/match_query.h"

namespace stackmere::repo {

namespace {

struct Token {
  size_t begin;        // byte offsets in the column
  size_t end;
  std::string folded;  // what a query token is compared with
};

// unicode61's default token characters: the categories L*, N* and Co; the
// combining marks that follow a letter stay part of its token.
bool is_token_char(UChar32 c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_PRIVATE_USE_CHAR:
    case U_NON_SPACING_MARK:
      return true;
    default:
      return false;
  }
}

// Case folded, a Latin letter with diacritics read as its base letter, and
// combining marks dropped, as unicode61 does with remove_diacritics.
void append_folded(std::string& out, UChar32 c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return;
  }
  if (u_charType(c) == U_NON_SPACING_MARK) return;
  UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  if (U_SUCCESS(status) && nfd->getDecomposition(folded, decomposed) && decomposed.length() > 0) {
    const UChar32 base = decomposed.char32At(0);
    if (base < 0x80) folded = base;
  }
  text::append_utf8(out, static_cast<char32_t>(folded));
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::optional<Token> current;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const auto c = static_cast<UChar32>(text::next_code_point(text, i));
    if (is_token_char(c)) {
      if (!current) current = Token{start, i, {}};
      current->end = i;
      append_folded(current->folded, c);
    } else if (current) {
      tokens.push_back(std::move(*current));
      current.reset();
    }
  }
  if (current) tokens.push_back(std::move(*current));
  // A run of marks alone folds to nothing and can match nothing.
  std::erase_if(tokens, [](const Token& t) { return t.folded.empty(); });
  return tokens;
}

// Each query word as FTS5 reads the quoted "word"*: its tokens, the last a prefix.
std::vector<std::vector<std::string>> query_phrases(std::string_view query) {
  std::vector<std::vector<std::string>> phrases;
  for (const std::string& word : match_words(query)) {
    std::vector<std::string> tokens;
    for (Token& t : tokenize(word)) tokens.push_back(std::move(t.folded));
    if (!tokens.empty()) phrases.push_back(std::move(tokens));
  }
  return phrases;
}

struct Hit {
  size_t first;  // token indexes, inclusive
  size_t last;
  size_t phrase;
};

std::vector<Hit> find_hits(const std::vector<Token>& tokens, const std::vector<std::vector<std::string>>& phrases) {
  std::vector<Hit> hits;
  for (size_t at = 0; at < tokens.size(); ++at) {
    for (size_t p = 0; p < phrases.size(); ++p) {
      const std::vector<std::string>& phrase = phrases[p];
      if (at + phrase.size() > tokens.size()) continue;
      bool match = true;
      for (size_t k = 0; k + 1 < phrase.size() && match; ++k) match = tokens[at + k].folded == phrase[k];
      if (match) match = tokens[at + phrase.size() - 1].folded.starts_with(phrase.back());
      if (match) hits.push_back({at, at + phrase.size() - 1, p});
    }
  }
  return hits;
}

// The starts of sentences as FTS5 finds them: the first token, and every
// token after white space that follows a "." or ":".
std::vector<size_t> sentence_starts(std::string_view text, const std::vector<Token>& tokens) {
  std::vector<size_t> starts;
  for (size_t t = 0; t < tokens.size(); ++t) {
    if (t == 0) {
      starts.push_back(0);
      continue;
    }
    size_t i = tokens[t].begin;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == '\r')) --i;
    if (i != tokens[t].begin && i > 0 && (text[i - 1] == '.' || text[i - 1] == ':')) starts.push_back(t);
  }
  return starts;
}

// The hits whose first token lies in a window, added as the window's end
// moves right and dropped as its start does, with FTS5's score: 1000 for each
// different phrase, 1 for each repeat.
class SlidingScore {
 public:
  SlidingScore(const std::vector<Hit>& hits, size_t phrase_count) : hits_(hits), seen_(phrase_count, 0) {}

  // The score of the window [start, start + tokens); `start` never decreases
  // from one call to the next. `last_end` is one past the last token of the
  // window's last hit.
  int64_t score(size_t start, size_t tokens, size_t* last_end) {
    while (next_ < hits_.size() && hits_[next_].first < start + tokens) add(hits_[next_++]);
    while (first_ < next_ && hits_[first_].first < start) drop(hits_[first_++]);
    if (last_end && first_ < next_) *last_end = hits_[next_ - 1].last + 1;
    return static_cast<int64_t>(1000 * distinct_ + (inside_ - distinct_));
  }

 private:
  void add(const Hit& hit) {
    if (seen_[hit.phrase]++ == 0) ++distinct_;
    ++inside_;
  }
  void drop(const Hit& hit) {
    if (--seen_[hit.phrase] == 0) --distinct_;
    --inside_;
  }

  const std::vector<Hit>& hits_;
  std::vector<size_t> seen_;
  size_t distinct_ = 0;
  size_t inside_ = 0;
  size_t first_ = 0;  // hits [first_, next_) are in the window
  size_t next_ = 0;
};

struct Best {
  int64_t score = 0;  // FTS5 keeps the first column until a window scores above 0
  size_t column = 0;
  size_t start = 0;  // first token shown
};

// FTS5's choice, in its order: for each hit, the window starting at it
// (centred on its hits afterwards), then the window from the start of the
// hit's sentence with a bonus of 100 (120 for the text's first sentence); a
// later window wins only with a higher score.
void consider_column(size_t column, std::string_view text, const std::vector<Token>& tokens,
                     const std::vector<Hit>& hits, size_t phrase_count, size_t window_tokens, Best& best) {
  const auto n = static_cast<int64_t>(tokens.size());
  const auto w = static_cast<int64_t>(window_tokens);
  const std::vector<size_t> sentences = sentence_starts(text, tokens);
  SlidingScore at_hit(hits, phrase_count);
  SlidingScore at_sentence(hits, phrase_count);
  size_t sentence = 0;
  for (const Hit& hit : hits) {
    size_t last_end = hit.first + 1;
    const int64_t score = at_hit.score(hit.first, window_tokens, &last_end);
    if (score > best.score) {
      const auto first = static_cast<int64_t>(hit.first);
      int64_t adjusted = first - (w - (static_cast<int64_t>(last_end) - first)) / 2;
      if (adjusted + w > n) adjusted = n - w;
      if (adjusted < 0) adjusted = 0;
      best = {score, column, static_cast<size_t>(adjusted)};
    }
    if (sentences.empty() || n <= w) continue;
    while (sentence + 1 < sentences.size() && sentences[sentence + 1] <= hit.first) ++sentence;
    const size_t from = sentences[sentence];
    if (from < hit.first) {
      const int64_t bonus = from == 0 ? 120 : 100;
      const int64_t at_start = at_sentence.score(from, window_tokens, nullptr) + bonus;
      if (at_start > best.score) best = {at_start, column, from};
    }
  }
}

std::string render(std::string_view text, const std::vector<Token>& tokens, const std::vector<Hit>& hits,
                   size_t start, size_t window_tokens, const SnippetMarkers& markers) {
  std::string out;
  if (tokens.empty()) return std::string(text);
  const size_t end = std::min(tokens.size(), start + window_tokens) - 1;  // last token shown
  // Hits are marked as FTS5 coalesces them: one mark over hits that overlap,
  // and none for a group that starts before the window.
  std::vector<uint8_t> opens(end - start + 1, 0);
  std::vector<uint8_t> closes(end - start + 1, 0);
  for (size_t h = 0; h < hits.size();) {
    const size_t first = hits[h].first;
    size_t last = hits[h].last;
    for (++h; h < hits.size() && hits[h].first <= last; ++h) last = std::max(last, hits[h].last);
    if (first < start || first > end) continue;
    opens[first - start] = 1;
    closes[std::min(last, end) - start] = 1;
  }

  size_t pos = 0;
  if (start > 0) {
    out += markers.ellipsis;
    pos = tokens[start].begin;
  }
  for (size_t t = start; t <= end; ++t) {
    out.append(text.substr(pos, tokens[t].begin - pos));
    if (opens[t - start]) out += markers.open;
    out.append(text.substr(tokens[t].begin, tokens[t].end - tokens[t].begin));
    if (closes[t - start]) out += markers.close;
    pos = tokens[t].end;
  }
  if (end + 1 < tokens.size()) {
    out += markers.ellipsis;
  } else {
    out.append(text.substr(pos));
  }
  return out;
}

}  // namespace

std::string long_text_snippet(const std::vector<std::string_view>& columns, std::string_view query,
                              const SnippetMarkers& markers, size_t window_tokens) {
  if (window_tokens == 0 || columns.empty()) return std::string();
  const std::vector<std::vector<std::string>> phrases = query_phrases(query);
  Best best;
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::vector<Token> tokens = tokenize(columns[c]);
    consider_column(c, columns[c], tokens, find_hits(tokens, phrases), phrases.size(), window_tokens, best);
  }
  const std::vector<Token> tokens = tokenize(columns[best.column]);
  return render(columns[best.column], tokens, find_hits(tokens, phrases), best.start, window_tokens, markers);
}

}  // namespace stackmere::repo
