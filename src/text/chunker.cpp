// Implementation of the chunker; see chunker.h. Three passes: sentences per
// page, pieces per sentence, then chunks over the document's pieces with the
// overlap walked back from each chunk's end.
//
// A book arrives as megabytes of text while the caller holds the database
// mutex, so the sentence walk finds each sentence's trimmed bounds and its
// length in the one pass over the page, and the pieces of short sentences
// stay views into the page text; only the word pieces of long sentences and
// the chunks themselves are new strings.
#include "text/chunker.h"

#include <deque>
#include <utility>

#include "base/unicode_text.h"

namespace stackmere::text {

namespace {

bool is_sentence_end(char32_t c) {
  switch (c) {
    case U'.':
    case U'!':
    case U'?':
    case U'\u2026':  // …
    case U'\u3002':  // 。
    case U'\uFF01':  // ！
    case U'\uFF1F':  // ？
      return true;
    default:
      return false;
  }
}

// The shared decoder and White_Space test, with their ASCII cases inline:
// nearly every character of a book takes them.
inline char32_t decode_at(std::string_view s, size_t& i) {
  const auto byte = static_cast<unsigned char>(s[i]);
  if (byte < 0x80) {
    ++i;
    return byte;
  }
  return text::next_code_point(s, i);
}

inline bool is_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return text::is_white_space(c);
}

// Calls `take(sentence, chars)` for each sentence of `s` in order: trimmed,
// never empty, with its length in characters.
template <typename Take>
void for_each_sentence(std::string_view s, Take&& take) {
  constexpr size_t kNone = std::string_view::npos;
  size_t first = kNone;   // where the open buffer's first non-white character starts
  size_t last_end = 0;    // just after its last non-white character
  size_t first_chars = 0; // characters before `first`
  size_t last_chars = 0;  // characters up to `last_end`
  size_t chars = 0;
  auto close_buffer = [&] {
    if (first != kNone) take(s.substr(first, last_end - first), last_chars - first_chars);
    first = kNone;
  };
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t c = decode_at(s, i);
    ++chars;
    if (is_space(c)) continue;
    if (first == kNone) {
      first = at;
      first_chars = chars - 1;
    }
    last_end = i;
    last_chars = chars;
    if (!is_sentence_end(c)) continue;
    if (i == s.size()) break;  // the final close below takes it
    size_t peek = i;
    if (is_space(decode_at(s, peek))) close_buffer();
  }
  close_buffer();
}

// One sentence, or one part of a long one, with what the chunk walk needs.
struct SentencePiece {
  std::string_view text;                      // into the page text, or into the walk's own word pieces
  const std::optional<std::string>* heading;  // the page's heading (pages outlive the walk)
  int64_t page;
  size_t size;  // characters + 1 for the joining space
  bool starts_chapter;
};

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  size_t word_start = std::string_view::npos;
  while (i < s.size()) {
    size_t at = i;
    char32_t c = text::next_code_point(s, i);
    if (text::is_white_space(c)) {
      if (word_start != std::string_view::npos) {
        words.emplace_back(s.substr(word_start, at - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.emplace_back(s.substr(word_start));
  return words;
}

}  // namespace

std::vector<std::string> split_sentences(std::string_view s) {
  std::vector<std::string> sentences;
  for_each_sentence(s, [&](std::string_view sentence, size_t) { sentences.emplace_back(sentence); });
  return sentences;
}

std::vector<std::string> sentence_pieces(std::string sentence) {
  std::vector<std::string> pieces;
  if (text::char_count(sentence) <= kMaxPieceChars) {
    pieces.push_back(std::move(sentence));
    return pieces;
  }
  std::string current;
  size_t current_chars = 0;
  for (std::string& word : split_words(sentence)) {
    size_t word_chars = text::char_count(word);
    if (current.empty()) {
      current = std::move(word);
      current_chars = word_chars;
    } else if (current_chars + 1 + word_chars <= kMaxPieceChars) {
      current += ' ';
      current += word;
      current_chars += 1 + word_chars;
    } else {
      pieces.push_back(std::move(current));
      current = std::move(word);
      current_chars = word_chars;
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::vector<DocumentChunk> chunk_document_text(const std::vector<PageText>& pages) {
  std::vector<SentencePiece> pieces;
  std::deque<std::string> word_pieces;  // a deque keeps the viewed strings in place as it grows
  for (const PageText& page : pages) {
    bool first_of_page = true;
    auto add = [&](std::string_view piece, size_t chars) {
      pieces.push_back({piece, &page.heading, page.page, chars + 1, first_of_page && page.chapter_start});
      first_of_page = false;
    };
    for_each_sentence(page.text, [&](std::string_view sentence, size_t chars) {
      if (chars <= kMaxPieceChars) {
        add(sentence, chars);
        return;
      }
      for (std::string& piece : sentence_pieces(std::string(sentence))) {
        const size_t piece_chars = text::char_count(piece);
        add(word_pieces.emplace_back(std::move(piece)), piece_chars);
      }
    });
  }

  std::vector<DocumentChunk> chunks;
  const size_t n = pieces.size();
  size_t start = 0;
  while (start < n) {
    size_t end = start + 1;
    size_t running = pieces[start].size;
    while (end < n && running < kChunkTargetSize && !pieces[end].starts_chapter) {
      running += pieces[end].size;
      ++end;
    }

    DocumentChunk chunk;
    size_t bytes = end - start - 1;
    for (size_t k = start; k < end; ++k) bytes += pieces[k].text.size();
    chunk.text.reserve(bytes);
    for (size_t k = start; k < end; ++k) {
      if (k > start) chunk.text += ' ';
      chunk.text += pieces[k].text;
    }
    chunk.heading = *pieces[start].heading;
    chunk.page_start = pieces[start].page;
    chunk.page_end = pieces[end - 1].page;
    chunks.push_back(std::move(chunk));

    if (end == n) break;
    if (pieces[end].starts_chapter || end - start == 1) {
      start = end;
      continue;
    }
    // Repeat the shortest tail reaching the overlap size, never the chunk's
    // first piece; a tail that never reaches it starts at the second piece.
    size_t next = start + 1;
    size_t tail = 0;
    for (size_t j = end - 1; j >= start + 2; --j) {
      tail += pieces[j].size;
      if (tail >= kChunkOverlapSize) {
        next = j;
        break;
      }
    }
    start = next;
  }
  return chunks;
}

}  // namespace stackmere::text
