// The chunker: turns a document's page texts into retrieval chunks, runs of
// whole sentences of roughly 1,600 characters that overlap the chunk before
// them by roughly 300 characters, never cross the start of a chapter, and
// remember the pages they came from and the heading they open under.
//
// Pure functions only: no database, file or network, and nothing can fail.
// Every length counts Unicode scalar values, never bytes; "white space" is the
// Unicode White_Space property. Storing the chunks is repo/chunks.h.
//
// Threading: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/page_text.h"

namespace stackmere::text {

// A sentence longer than this is packed into word pieces of at most this size.
inline constexpr size_t kMaxPieceChars = 1000;
// A chunk stops taking pieces once their summed size reaches this.
inline constexpr size_t kChunkTargetSize = 1600;
// The next chunk repeats the shortest tail of the previous one reaching this.
inline constexpr size_t kChunkOverlapSize = 300;

struct DocumentChunk {
  std::string text;                    // the chunk's pieces joined with single spaces
  std::optional<std::string> heading;  // heading of the page the chunk opens on
  int64_t page_start = 0;
  int64_t page_end = 0;

  bool operator==(const DocumentChunk&) const = default;
};

// The document's chunks in reading order (position = the stored `ord`).
// Pages are taken in the order given, blank ones included; a blank page
// yields nothing and its chapter mark is dropped. No pages, or only blank
// ones, give an empty list.
std::vector<DocumentChunk> chunk_document_text(const std::vector<PageText>& pages);

// The sentences of one page's text: a buffer closes right after one of the
// seven sentence-end marks . ! ? … 。 ！ ？ when white space or the end of the
// text follows; each sentence is trimmed and empty ones are dropped. Inner
// white space is kept as it is.
std::vector<std::string> split_sentences(std::string_view text);

// One sentence as pieces: itself when it has at most kMaxPieceChars
// characters, otherwise its words packed greedily into pieces of at most
// kMaxPieceChars characters joined by single spaces (a longer single word
// stays whole as a piece of its own).
std::vector<std::string> sentence_pieces(std::string sentence);

}  // namespace stackmere::text
