// The chunker on any pages: chunks are never empty, stay inside the pages
// they name (in reading order), never cross a chapter start, and every
// sentence piece keeps to the size limit unless it is a single word.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "fuzz_checks.h"
#include "text/chunker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stackmere::text;
  FuzzedDataProvider provider(data, size);
  std::vector<PageText> pages;
  int64_t page_number = 0;
  while (provider.remaining_bytes() > 0 && pages.size() < 12) {
    PageText page;
    page_number += provider.ConsumeIntegralInRange<int64_t>(1, 3);
    page.page = page_number;
    page.chapter_start = provider.ConsumeBool();
    if (provider.ConsumeBool()) page.heading = provider.ConsumeRandomLengthString(16);
    // Short pages hold few sentences; repeating one lets a page reach the
    // chunk size from a small input.
    const std::string text = provider.ConsumeRandomLengthString(256);
    const int repeats = provider.ConsumeIntegralInRange<int>(1, 8);
    for (int r = 0; r < repeats; ++r) page.text += text;
    pages.push_back(std::move(page));
  }

  const std::vector<DocumentChunk> chunks = chunk_document_text(pages);
  int64_t last_start = 0;
  for (const DocumentChunk& chunk : chunks) {
    FUZZ_CHECK(!chunk.text.empty());
    FUZZ_CHECK(chunk.page_start <= chunk.page_end);
    FUZZ_CHECK(chunk.page_start >= last_start);
    last_start = chunk.page_start;
    FUZZ_CHECK(chunk.page_start >= 1 && chunk.page_end <= page_number);
    // No chapter opens on a later page the chunk covers.
    for (const PageText& page : pages) {
      if (page.chapter_start && page.page > chunk.page_start && page.page <= chunk.page_end) {
        FUZZ_CHECK(trim(page.text).empty());
      }
    }
  }

  for (const PageText& page : pages) {
    for (const std::string& sentence : split_sentences(page.text)) {
      FUZZ_CHECK(!sentence.empty());
      FUZZ_CHECK(trim(sentence) == sentence);
      for (const std::string& piece : sentence_pieces(sentence)) {
        if (char_count(piece) > kMaxPieceChars) FUZZ_CHECK(collapse_whitespace(piece).find(' ') == std::string::npos);
      }
    }
  }
  return 0;
}
