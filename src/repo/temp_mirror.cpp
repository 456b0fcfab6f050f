// Temporary mirror tables of a connection; see temp_mirror.h.
#include "repo/temp_mirror.h"

#include <optional>
#include <vector>

namespace stackmere::repo {

namespace {

// The temporary table that holds the data version the mirrors were last
// known equal at.
constexpr char kStateTable[] = "temp_mirror_state";

// SQLite's count of commits made by other connections to the file; this
// connection's own commits leave it as it is.
Result<int64_t> data_version(db::Connection& conn) {
  SM_TRY_ASSIGN(db::Statement read, conn.cached("PRAGMA data_version"));
  SM_TRY(read.step_row());
  return read.get_int(0);
}

Result<bool> has_temp_table(db::Connection& conn, const std::string& table) {
  SM_TRY_ASSIGN(db::Statement built, conn.cached("PRAGMA temp.table_info(" + table + ")"));
  return built.step();
}

Result<std::optional<int64_t>> recorded_version(db::Connection& conn) {
  SM_TRY_ASSIGN(bool recorded, has_temp_table(conn, kStateTable));
  if (!recorded) return std::optional<int64_t>{};
  SM_TRY_ASSIGN(db::Statement read, conn.cached(std::string("SELECT data_version FROM temp.") + kStateTable));
  SM_TRY_ASSIGN(bool row, read.step());
  return row ? read.get_opt_int(0) : std::optional<int64_t>{};
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Drops every mirror with its triggers (the temporary schema holds nothing
// else) and records `version` as the one the next builds are equal at.
Status forget_mirrors(db::Connection& conn, int64_t version) {
  std::vector<std::string> drops;
  {
    SM_TRY_ASSIGN(db::Statement objects,
                  conn.cached("SELECT type, name FROM temp.sqlite_master WHERE type IN ('trigger', 'table') "
                              "ORDER BY type = 'table'"));
    while (true) {
      SM_TRY_ASSIGN(bool row, objects.step());
      if (!row) break;
      drops.push_back("DROP " + std::string(objects.get_text(0) == "table" ? "TABLE" : "TRIGGER") +
                      " IF EXISTS temp." + quoted(objects.get_text(1)) + ";\n");
    }
  }
  std::string script = "SAVEPOINT temp_mirror_reset;\n";
  for (const std::string& drop : drops) script += drop;
  script += std::string("CREATE TEMP TABLE ") + kStateTable + " (data_version INTEGER);\n" + "INSERT INTO " +
            kStateTable + " VALUES (" + std::to_string(version) + ");\nRELEASE temp_mirror_reset;";
  Status status = conn.exec(script);
  if (!status.ok()) (void)conn.exec("ROLLBACK TO temp_mirror_reset; RELEASE temp_mirror_reset");
  return status;
}

// A write that changes nothing: under "BEGIN DEFERRED" the write lock comes
// with a transaction's first write, and this one takes it (after any wait
// for another writer) before anything is read, so the snapshot the
// transaction reads is the file's latest and stays so until it commits.
Status take_write_lock(db::Connection& conn) {
  SM_TRY_ASSIGN(db::Statement lock, conn.cached("DELETE FROM main.cards WHERE 0"));
  return lock.run();
}

// Whether `table` is built and equal to the file, after the checks every
// use of a mirror starts with.
Result<bool> check_mirror(db::Connection& conn, const std::string& table, MirrorUse use) {
  // Outside a transaction each statement has a snapshot of its own, and a
  // commit through another connection could fall between the check below
  // and the caller's use of the mirror.
  if (!conn.in_transaction()) {
    return AppError::database("the " + table + " mirror is asked for outside a transaction");
  }
  if (use == MirrorUse::Write && sqlite3_txn_state(conn.raw(), "main") != SQLITE_TXN_WRITE) {
    SM_TRY(take_write_lock(conn));
  }

  // A commit through another connection (a second process on the same
  // library) bypassed the triggers, so every mirror may differ from the file:
  // all are dropped and each is built again when next asked for.
  SM_TRY_ASSIGN(int64_t version, data_version(conn));
  SM_TRY_ASSIGN(std::optional<int64_t> recorded, recorded_version(conn));
  if (recorded != version) SM_TRY(forget_mirrors(conn, version));
  return has_temp_table(conn, table);
}

}  // namespace

Result<bool> has_temp_mirror(db::Connection& conn, const std::string& table) {
  return check_mirror(conn, table, MirrorUse::Read);
}

Result<bool> read_made_before(db::Connection& conn, const std::string& name) {
  SM_TRY_ASSIGN(bool made, check_mirror(conn, name, MirrorUse::Read));
  if (!made) SM_TRY(conn.exec("CREATE TEMP TABLE " + quoted(name) + " (unused)"));
  return made;
}

Status ensure_temp_mirror(db::Connection& conn, const std::string& table, const std::string& build_sql,
                          MirrorUse use) {
  SM_TRY_ASSIGN(bool built, check_mirror(conn, table, use));
  if (built) return {};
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
