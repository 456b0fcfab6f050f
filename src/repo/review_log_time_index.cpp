// The review log time index of a connection; see review_log_time_index.h.
#include "repo/review_log_time_index.h"

#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

// The time column carries the affinity of the one it copies, so a value is
// stored here as it is there. INSERT OR REPLACE overwrites the row of the
// same id, which also covers a REPLACE into review_logs (it fires no delete
// trigger for the row it replaces).
constexpr char kLogTimesBuildSql[] = R"sql(
CREATE TEMP TABLE review_log_times (
  log_id TEXT PRIMARY KEY,
  reviewed_at INTEGER
) WITHOUT ROWID;
CREATE TEMP TRIGGER review_log_times_insert AFTER INSERT ON main.review_logs BEGIN
  INSERT OR REPLACE INTO review_log_times (log_id, reviewed_at) VALUES (new.id, new.reviewed_at);
END;
CREATE TEMP TRIGGER review_log_times_update AFTER UPDATE OF id, reviewed_at ON main.review_logs
WHEN old.id IS NOT new.id OR old.reviewed_at IS NOT new.reviewed_at
BEGIN
  DELETE FROM review_log_times WHERE log_id = old.id;
  INSERT OR REPLACE INTO review_log_times (log_id, reviewed_at) VALUES (new.id, new.reviewed_at);
END;
CREATE TEMP TRIGGER review_log_times_delete AFTER DELETE ON main.review_logs BEGIN
  DELETE FROM review_log_times WHERE log_id = old.id;
END;
INSERT OR REPLACE INTO review_log_times (log_id, reviewed_at) SELECT id, reviewed_at FROM main.review_logs;
CREATE INDEX temp.review_log_times_by_time ON review_log_times (reviewed_at);
)sql";

}  // namespace

Status ensure_review_log_time_index(db::Connection& conn) {
  return ensure_temp_mirror(conn, "review_log_times", kLogTimesBuildSql, MirrorUse::Read);
}

}  // namespace stackmere::repo
