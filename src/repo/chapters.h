// The `document_chapters` table: a document's declared chapter list, in the
// unit both readers count in (a PDF page or an EPUB section index), and the
// DocumentSection record the page receives for each chapter. The fallback
// outline from retrieval chunks lives in chunk_outline.h.
//
// Threading: callers hold the database mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// One chapter as the reader found it in the document's outline.
struct ChapterInput {
  std::string title;
  int64_t unit_start = 0;
};

struct DocumentSection {
  std::string heading;
  int64_t page_start = 0;
  int64_t page_end = 0;
  int64_t ord = 0;
  int64_t chunks = 0;  // 0 for stored chapters; chunks grouped, for the chunk outline
};

// Page contract: {heading, pageStart, pageEnd, ord, chunks}.
Json document_section_json(const DocumentSection& section);

// A chapter as it is stored: position, normalised title and unit range.
struct StoredChapter {
  int64_t ord = 0;
  std::string title;
  int64_t unit_start = 0;
  int64_t unit_end = 0;
};

// The list that replaces a document's chapters: titles whitespace-collapsed
// (blank ones dropped), stably sorted by start, each ending just before the
// next one starts (never before its own start) and the last at `unit_count`
// (or its own start when that is later).
std::vector<StoredChapter> plan_chapters(const std::vector<ChapterInput>& input, int64_t unit_count);

// Replaces the document's whole list in one transaction; on failure the old
// list stays (Database; rows for an unknown document fail on the foreign key).
Status replace_document_chapters(db::Connection& conn, const std::string& document_id,
                                 const std::vector<ChapterInput>& input, int64_t unit_count);

// The stored chapters in order, as sections with `chunks` 0.
Result<std::vector<DocumentSection>> load_document_chapters(db::Connection& conn, const std::string& document_id);

}  // namespace stackmere::repo
