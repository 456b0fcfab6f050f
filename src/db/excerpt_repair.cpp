// The stored-excerpt repair; see excerpt_repair.h.
#include "db/excerpt_repair.h"

#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "text/excerpt_text.h"

namespace stackmere::db {

Result<int64_t> repair_excerpt_text(Connection& conn) {
  // Filled completely before any update, so the SELECT is finished and closed by the end of its
  // block and does not run over rows being rewritten.
  std::vector<std::pair<std::string, std::string>> rows;  // (id, excerpt_text)
  {
    SM_TRY_ASSIGN(Statement select, conn.prepare("SELECT id, excerpt_text FROM cards WHERE excerpt_text IS NOT NULL"));
    while (true) {
      SM_TRY_ASSIGN(bool has_row, select.step());
      if (!has_row) break;
      rows.emplace_back(select.get_text(0), select.get_text(1));
    }
  }

  int64_t changed = 0;
  SM_TRY_ASSIGN(Statement update, conn.prepare("UPDATE cards SET excerpt_text = ?1 WHERE id = ?2"));
  for (const auto& [id, stored] : rows) {
    std::string normalized = text::normalize_paragraphs(stored);
    // Skipping equal texts avoids a needless write and keeps the index trigger from firing.
    if (normalized == stored) continue;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    update.reset();
    update.bind(1, normalized).bind(2, id);
    SM_TRY(update.run());
    ++changed;
  }

  if (changed > 0) log::info("app_lib::db", "normalized " + std::to_string(changed) + " stored excerpts");
  return changed;
}

}  // namespace stackmere::db
