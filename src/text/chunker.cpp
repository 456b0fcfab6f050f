// Implementation of the chunker; see chunker.h. Three passes: sentences per
// page, pieces per sentence, then chunks over the document's pieces with the
// overlap walked back from each chunk's end.
#include "text/chunker.h"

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

// One sentence, or one part of a long one, with what the chunk walk needs.
struct SentencePiece {
  std::string text;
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
  size_t buffer_start = 0;
  size_t i = 0;
  auto close_buffer = [&](size_t end) {
    std::string sentence = text::trim(s.substr(buffer_start, end - buffer_start));
    if (!sentence.empty()) sentences.push_back(std::move(sentence));
    buffer_start = end;
  };
  while (i < s.size()) {
    char32_t c = text::next_code_point(s, i);
    if (!is_sentence_end(c)) continue;
    if (i == s.size()) break;  // the final close below takes it
    size_t peek = i;
    if (text::is_white_space(text::next_code_point(s, peek))) close_buffer(i);
  }
  close_buffer(s.size());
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
  for (const PageText& page : pages) {
    bool first_of_page = true;
    for (std::string& sentence : split_sentences(page.text)) {
      for (std::string& piece : sentence_pieces(std::move(sentence))) {
        size_t size = text::char_count(piece) + 1;
        pieces.push_back({std::move(piece), &page.heading, page.page, size, first_of_page && page.chapter_start});
        first_of_page = false;
      }
    }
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
