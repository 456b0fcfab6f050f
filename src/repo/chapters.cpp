// See chapters.h.
#include "repo/chapters.h"

#include <algorithm>
#include <limits>

#include "base/unicode_text.h"
#include "repo/column_reads.h"

namespace stackmere::repo {

Json document_section_json(const DocumentSection& section) {
  Json out = Json::object();
  // Page contract: keys and order.
  out["heading"] = section.heading;
  out["pageStart"] = section.page_start;
  out["pageEnd"] = section.page_end;
  out["ord"] = section.ord;
  out["chunks"] = section.chunks;
  return out;
}

// Works on memory only. Starts 5, 1, 5 with a unit_count of 10 sort to 1, 5, 5 and get the ranges
// 1 to 4, 5 to 5 and 5 to 10.
std::vector<StoredChapter> plan_chapters(const std::vector<ChapterInput>& input, int64_t unit_count) {
  std::vector<StoredChapter> kept;
  for (const ChapterInput& entry : input) {
    std::string title = text::collapse_whitespace(entry.title);
    // Blank titles go before the ends are worked out, so the units of a dropped entry fall to the
    // chapter before it, if there is one.
    if (title.empty()) continue;
    // Both zeros are placeholders; ord and unit_end depend on the sorted neighbours and are set in
    // the loop below.
    kept.push_back({0, std::move(title), entry.unit_start, 0});
  }
  // Stable, so chapters that start on the same unit keep their input order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const StoredChapter& a, const StoredChapter& b) { return a.unit_start < b.unit_start; });
  for (size_t i = 0; i < kept.size(); ++i) {
    StoredChapter& chapter = kept[i];
    chapter.ord = static_cast<int64_t>(i);
    if (i + 1 < kept.size()) {
      int64_t next = kept[i + 1].unit_start;
      // next >= own start after sorting, so next - 1 only overflows when both
      // are the smallest integer, where the own start wins anyway.
      int64_t before_next = next == std::numeric_limits<int64_t>::min() ? next : next - 1;
      chapter.unit_end = std::max(chapter.unit_start, before_next);
    } else {
      // The last chapter runs to unit_count, but never ends before it starts: a start of 12 with
      // 10 units gives 12 to 12.
      chapter.unit_end = std::max(chapter.unit_start, unit_count);
    }
  }
  return kept;
}

// Delete and inserts share one transaction, so readers never find a partial list. Empty input, or
// only blank titles, leaves the document without chapters.
Status replace_document_chapters(db::Connection& conn, const std::string& document_id,
                                 const std::vector<ChapterInput>& input, int64_t unit_count) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY_ASSIGN(db::Statement del, conn.prepare("DELETE FROM document_chapters WHERE document_id = ?1"));
  del.bind(1, document_id);
  SM_TRY(del.run());
  SM_TRY_ASSIGN(db::Statement insert,
                conn.prepare("INSERT INTO document_chapters (document_id, ord, title, unit_start, unit_end) "
                             "VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (const StoredChapter& chapter : plan_chapters(input, unit_count)) {
    insert.bind(1, document_id)
        .bind(2, chapter.ord)
        .bind(3, chapter.title)
        .bind(4, chapter.unit_start)
        .bind(5, chapter.unit_end);
    SM_TRY(insert.run());
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    insert.reset();
  }
  return tx.commit();
}

// A chapter's unit range is handed out as the section's page range. A document with no chapters
// gives an empty list, not an error.
Result<std::vector<DocumentSection>> load_document_chapters(db::Connection& conn, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("SELECT title, unit_start, unit_end, ord FROM document_chapters "
                                                "WHERE document_id = ?1 ORDER BY ord"));
  stmt.bind(1, document_id);
  std::vector<DocumentSection> sections;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // chunks is not among the selected columns and keeps its initial value.
    DocumentSection section;
    SM_TRY_ASSIGN(section.heading, read_text(stmt, 0));
    SM_TRY_ASSIGN(section.page_start, read_int(stmt, 1));
    SM_TRY_ASSIGN(section.page_end, read_int(stmt, 2));
    SM_TRY_ASSIGN(section.ord, read_int(stmt, 3));
    sections.push_back(std::move(section));
  }
  return sections;
}

}  // namespace stackmere::repo
