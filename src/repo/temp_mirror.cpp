// Temporary mirror tables of a connection; see temp_mirror.h.
#include "repo/temp_mirror.h"

namespace stackmere::repo {

Status ensure_temp_mirror(db::Connection& conn, const std::string& table, const std::string& build_sql) {
  {
    SM_TRY_ASSIGN(db::Statement built, conn.cached("PRAGMA temp.table_info(" + table + ")"));
    SM_TRY_ASSIGN(bool row, built.step());
    if (row) return {};
  }
  const std::string savepoint = table + "_build";
  Status status = conn.exec("SAVEPOINT " + savepoint + ";\n" + build_sql + "\nRELEASE " + savepoint + ";");
  if (!status.ok()) {
    // The script stopped inside its savepoint. Outside a transaction the
    // savepoint was the transaction; inside one, the caller's work before it
    // stays.
    (void)conn.exec("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
  }
  return status;
}

}  // namespace stackmere::repo
