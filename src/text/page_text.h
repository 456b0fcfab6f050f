// PageText: one page of a document's text as the reader extracted it and
// handed it to content indexing. The chunker reads all four fields; the
// page-text index only the number and the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stackmere::text {

struct PageText {
  int64_t page = 0;                    // PDF page number or e-book section index (the reader's "unit")
  std::string text;                    // as extracted, untrimmed
  std::optional<std::string> heading;  // the section heading covering the page, if any
  bool chapter_start = false;          // a chapter opens on this page
};

}  // namespace stackmere::text
