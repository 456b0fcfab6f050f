// See chunk_outline.h.
#include "repo/chunk_outline.h"

#include <algorithm>

#include "base/unicode_text.h"
#include "repo/column_reads.h"

namespace stackmere::repo {

// Folds a document's chunks into sections in one pass over the rows in `ord` order. Only the last
// section is open to change; an earlier one is final once another heading has started.
Result<std::vector<DocumentSection>> chunk_outline(db::Connection& conn, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("SELECT heading, ord, page_start, page_end FROM document_chunks "
                                                "WHERE document_id = ?1 ORDER BY ord"));
  stmt.bind(1, document_id);
  std::vector<DocumentSection> sections;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::optional<std::string> raw_heading, read_opt_text(stmt, 0));
    SM_TRY_ASSIGN(int64_t ord, read_int(stmt, 1));
    SM_TRY_ASSIGN(int64_t page_start, read_int(stmt, 2));
    SM_TRY_ASSIGN(int64_t page_end, read_int(stmt, 3));
    std::string heading = raw_heading ? text::trim(*raw_heading) : std::string();
    // Only the last section is compared, so a returning heading opens a new one: A, blank, A, B, A
    // gives A with 3 chunks, then B and A with 1 each.
    if (!heading.empty() && (sections.empty() || sections.back().heading != heading)) {
      sections.push_back({std::move(heading), page_start, page_end, ord, 1});
    } else if (!sections.empty()) {
      DocumentSection& current = sections.back();
      // The maximum keeps a section's end from moving back when a later chunk ends on an earlier
      // page.
      current.page_end = std::max(current.page_end, page_end);
      current.chunks += 1;
    }
  }
  return sections;
}

}  // namespace stackmere::repo
