// See statement_steps.h.
#include "testing/statement_steps.h"

#include <sqlite3.h>

namespace stackmere::testing {

// Sums the SQLite step counters of the prepared statements still open on a connection, leaving out
// those whose SQL contains "cards_fts_" or left_out. Finalized statements no longer contribute.
Steps take_steps(db::Connection& conn, const std::string& left_out) {
  Steps steps;
  for (sqlite3_stmt* s = sqlite3_next_stmt(conn.raw(), nullptr); s != nullptr; s = sqlite3_next_stmt(conn.raw(), s)) {
    const std::string sql = sqlite3_sql(s);
    const bool skipped = sql.find("cards_fts_") != std::string::npos ||
                         (!left_out.empty() && sql.find(left_out) != std::string::npos);
    // Reading also resets the counters, before the skip, so each call counts only steps since the
    // last one.
    const int64_t vm = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, /*resetFlg=*/1);
    const int64_t full_scan = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, /*resetFlg=*/1);
    if (skipped) continue;
    steps.vm += vm;
    steps.full_scan += full_scan;
  }
  return steps;
}

}  // namespace stackmere::testing
